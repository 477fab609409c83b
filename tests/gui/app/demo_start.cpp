// One start of the program on the demo packet, as main starts it: the packet
// shows in a Read Window, the frame closes and the program ends by itself,
// leaving no packet directory behind. The sanitizer build runs it to check a
// whole start and end of the real program.

#include <QMdiArea>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "app/program.h"
#include "app/tarvelo_app.h"
#include "chrome/main_frame.h"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& why)
{
    std::fprintf(stderr, "demo start: %s\n", why.c_str());
    return 1;
}

void writeSettings(const fs::path& home)
{
    fs::create_directories(home / "config/tarvelo");
    for (const char* sub : {"mail", "replies", "tmp"})
        fs::create_directories(home / sub);
    fs::permissions(home / "tmp", fs::perms::owner_all);
    std::ofstream(home / "config/tarvelo/TARVELO.INI")
        << "[Paths]\n"
        << "DefaultMailPath=" << (home / "mail").string() << "/\n"
        << "ReplyPath=" << (home / "replies").string() << "/\n"
        << "Temp Dir=" << (home / "tmp").string() << "\n"
        << "Tarvelo Directory=\n"
        // Closing then packs the read pointers into the packet, without a question.
        << "[Settings]\n"
        << "SaveLast=1\n";
}

} // namespace

int main(int argc, char** argv)
{
    // A message box nobody answers would hold the program for ever.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(180));
        std::fputs("demo start: still running after 180 s (a question waiting?)\n", stderr);
        _exit(1);
    }).detach();
    std::string pattern = (fs::temp_directory_path() / "tarvelo-demo-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return fail("no temporary folder");
    const fs::path home = pattern;
    writeSettings(home);
    const fs::path packet = home / "mail/DEMO.SU1";
    std::error_code ec;
    fs::copy_file(DEMO_PACKET, packet, ec);
    if (ec)
        return fail("cannot copy " DEMO_PACKET);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    std::string program = argc > 0 ? argv[0] : "demo_start";
    std::string packetArg = packet.string();
    char* args[] = {program.data(), packetArg.data(), nullptr};
    int count = 2;
    int windows = -1;
    const int code = tarvelo::gui::runTarvelo(count, args, [&windows](tarvelo::gui::CTarveloApp& app) {
        tarvelo::gui::CMainFrame* frame = app.frame();
        QTimer::singleShot(0, frame, [frame, &windows] {
            windows = int(frame->mdiArea()->subWindowList().size());
            frame->close();
        });
    });
    const bool swept = fs::is_empty(home / "tmp", ec);
    fs::remove_all(home, ec);
    if (code != 0)
        return fail("exit code " + std::to_string(code));
    if (windows != 1)
        return fail("packet windows shown: " + std::to_string(windows));
    if (!swept)
        return fail("packet directory left in the temporary folder");
    std::puts("demo start: packet shown, program ended");
    return 0;
}
