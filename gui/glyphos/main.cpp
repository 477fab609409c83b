#include <QApplication>
#include <QGuiApplication>

#include <iostream>
#include <string>

#include "glyphos/glyphos_window.h"
#include "glyphos/picture_command.h"

int main(int argc, char** argv)
{
    if (const auto request = glyphos::gui::pictureRequest(argc, argv)) {
        // A picture needs fonts but no screen: scripts run it where there is none.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return glyphos::gui::runPictureCommand(*request, std::cerr);
    }
    if (glyphos::gui::isIncompletePictureRequest(argc, argv)) {
        std::cerr << glyphos::gui::pictureUsage() << '\n';
        return 2;
    }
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
