// Tarvelo: offline reader for Blue Wave and QWK mail packets.

#include <QApplication>

#include <filesystem>

#include "app/tarvelo_app.h"
#include "chrome/main_frame.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/qt_prompter.h"
#include "settings/settings.h"

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    // No display name: the platform would add it to every window title
    // ("Tarvelo - HOME.SU1 — Tarvelo"). Untitled message boxes take this one.
    QApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QApplication::setApplicationVersion(QStringLiteral("1.20"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvelo/tarvelo.svg")));
    QApplication::setQuitOnLastWindowClosed(true);

    tarvelo::platform::setOwnProgramDirectory(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));

    tarvelo::settings::Store settings{
        tarvelo::platform::ProfileFile(tarvelo::platform::defaultSettingsFile())};
    tarvelo::gui::QtPrompter prompter;
    tarvelo::gui::QtYield yield;
    settings.onWriteFailure([&prompter](const std::string& text) {
        prompter.tell(text, tarvelo::platform::Icon::Exclamation);
    });

    tarvelo::gui::CTarveloApp app(settings, prompter, yield);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (!app.initInstance(args))
        return 1;
    prompter.setOwner(app.frame());
    return qtApp.exec();
}
