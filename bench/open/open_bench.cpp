// The whole open of a packet as a user starts it: `tarvelo PACKET` up to the
// first message painted in its Read Window. bench/run.sh --open starts it
// with a private settings folder and TARVELO_OPEN_T0 (the shell's
// $EPOCHREALTIME just before the start), so the time includes loading the
// program. Prints "open_ms N", then, after a few idle seconds, "idle_rss_kib
// N" and "peak_rss_kib N"; exits 1 when no message was shown.
//
//   tarvelo_open_bench PACKET [--idle SECONDS]
//   tarvelo_open_bench --headers MESSAGES.DAT     the plain header walk, "headers_ms N"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "app/program.h"
#include "app/tarvelo_app.h"
#include "chrome/main_frame.h"
#include "header_walk.h"

namespace {

double nowEpochSeconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// VmRSS or VmHWM of this process, in KiB.
long statusKib(std::string_view key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':')
            return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--headers") {
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t headers = tarvelo::bench::readHeadersPlain(argv[2]);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("headers_ms %.1f\nheaders %llu\n", ms, static_cast<unsigned long long>(headers));
        return headers > 0 ? 0 : 1;
    }
    if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--idle")) {
        std::fputs("usage: tarvelo_open_bench PACKET [--idle SECONDS] | --headers MESSAGES.DAT\n", stderr);
        return 2;
    }
    const char* t0Text = std::getenv("TARVELO_OPEN_T0");
    const double t0 = t0Text ? std::strtod(t0Text, nullptr) : nowEpochSeconds();
    const int idleMs = argc == 4 ? std::atoi(argv[3]) * 1000 : 3000;

    int count = 2;
    char* args[] = {argv[0], argv[1], nullptr};
    bool shown = false;
    const int code = tarvelo::gui::runTarvelo(count, args, [&](tarvelo::gui::CTarveloApp& app) {
        tarvelo::gui::CMainFrame* frame = app.frame();
        QMdiSubWindow* window = frame->mdiArea()->activeSubWindow();
        if (!window) {
            std::fputs("open bench: no Read Window after the open\n", stderr);
            QTimer::singleShot(0, frame, [frame] { frame->close(); });
            return;
        }
        // Painting the frame paints the Read Window and its message.
        frame->grab();
        const double ms = (nowEpochSeconds() - t0) * 1000;
        shown = true;
        std::printf("open_ms %.1f\n", ms);
        std::fflush(stdout);
        QTimer::singleShot(idleMs, frame, [frame] {
            std::printf("idle_rss_kib %ld\npeak_rss_kib %ld\n", statusKib("VmRSS"), statusKib("VmHWM"));
            std::fflush(stdout);
            frame->close();
        });
    });
    return shown && code == 0 ? 0 : 1;
}
