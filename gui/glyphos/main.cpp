#include <QApplication>

#include <string>

#include "glyphos/glyphos_window.h"

int main(int argc, char** argv)
{
    // The whole command line is the path, blanks included; taken before Qt
    // strips the options it knows.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glyphos"));
    glyphos::gui::GlyphosWindow window(commandLine);
    window.show();
    return app.exec();
}
