#include "app/program.h"

#include <QApplication>
#include <QIcon>

#include <filesystem>
#include <system_error>

#include "app/startup.h"
#include "app/tarvelo_app.h"
#include "chrome/main_frame.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/qt_prompter.h"
#include "settings/settings.h"

namespace tarvelo::gui {

int runTarvelo(int& argc, char** argv, const std::function<void(CTarveloApp&)>& started)
{
    // The packet named on the command line starts unpacking first: making
    // the window takes about as long as the archiver's run.
    platform::setOwnProgramDirectory(platform::runningProgramDirectory());
    settings::Store settings{platform::ProfileFile(platform::defaultSettingsFile())};
    std::error_code ec;
    auto early = app::startCommandLineUnpack(app::commandLineText(argc, argv),
                                             std::filesystem::current_path(ec), settings);

    QApplication qtApp(argc, argv);
    // No display name: the platform would add it to every window title
    // ("Tarvelo - HOME.SU1 — Tarvelo"). Untitled message boxes take this one.
    QApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QApplication::setApplicationVersion(QStringLiteral("1.20"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvelo/tarvelo.svg")));
    QApplication::setQuitOnLastWindowClosed(true);

    QtPrompter prompter;
    QtYield yield;
    settings.onWriteFailure([&prompter](const std::string& text) {
        prompter.tell(text, platform::Icon::Exclamation);
    });

    CTarveloApp app(settings, prompter, yield);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (!app.initInstance(args, std::move(early)))
        return app.ended() ? 0 : 1;
    prompter.setOwner(app.frame());
    if (started)
        started(app);
    return qtApp.exec();
}

} // namespace tarvelo::gui
