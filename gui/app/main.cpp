// Tarvelo: offline reader for Blue Wave and QWK mail packets.

#include <QApplication>

#include <filesystem>

#include "chrome/main_frame.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/qt_prompter.h"
#include "settings/settings.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarvelo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarvelo"));
    QApplication::setApplicationVersion(QStringLiteral("1.20"));

    tarvelo::platform::setOwnProgramDirectory(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));

    tarvelo::settings::Store settings{
        tarvelo::platform::ProfileFile(tarvelo::platform::defaultSettingsFile())};
    tarvelo::gui::CMainFrame frame(settings);
    tarvelo::gui::QtPrompter prompter(&frame);
    settings.onWriteFailure([&prompter](const std::string& text) {
        prompter.tell(text, tarvelo::platform::Icon::Exclamation);
    });
    frame.show();
    return app.exec();
}
