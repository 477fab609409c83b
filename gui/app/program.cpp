#include "app/program.h"

#include <QApplication>
#include <QIcon>

#include <filesystem>

#include "app/tarvelo_app.h"
#include "chrome/main_frame.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/qt_prompter.h"
#include "settings/settings.h"

namespace tarvelo::gui {

int runTarvelo(int& argc, char** argv, const std::function<void(CTarveloApp&)>& started)
{
    QApplication qtApp(argc, argv);
    // No display name: the platform would add it to every window title
    // ("Tarvelo - HOME.SU1 — Tarvelo"). Untitled message boxes take this one.
    QApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QApplication::setApplicationVersion(QStringLiteral("1.20"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvelo/tarvelo.svg")));
    QApplication::setQuitOnLastWindowClosed(true);

    platform::setOwnProgramDirectory(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));

    settings::Store settings{platform::ProfileFile(platform::defaultSettingsFile())};
    QtPrompter prompter;
    QtYield yield;
    settings.onWriteFailure([&prompter](const std::string& text) {
        prompter.tell(text, platform::Icon::Exclamation);
    });

    CTarveloApp app(settings, prompter, yield);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (!app.initInstance(args))
        return app.ended() ? 0 : 1;
    prompter.setOwner(app.frame());
    if (started)
        started(app);
    return qtApp.exec();
}

} // namespace tarvelo::gui
