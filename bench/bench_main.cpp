// tarvelo_bench: Google Benchmark with the program's own flags taken first.
//   --tarvelo_smoke            tiny sizes (ctest bench-smoke)
//   --tarvelo_data=DIR         keep forged packets in DIR between runs
//   --tarvelo_iterations=N     fixed iteration count (instruction counting)
//   --tarvelo_prepare          forge the packets and stop
//   --tarvelo_no_rss           skip the memory figures (valgrind)
//   --tarvelo_rss=MODE WORK OUT  child process of the memory figures

#include "bench_support.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tarvelo::bench;

// A bare flag leaves value empty, while "--tarvelo_data=/x" gives "/x".
bool takeFlag(std::string_view arg, std::string_view name, std::string& value)
{
    if (arg.substr(0, name.size()) != name)
        return false;
    value = arg.size() > name.size() && arg[name.size()] == '=' ? std::string(arg.substr(name.size() + 1)) : "";
    return true;
}

// mkdtemp fills in the X's inside the string's own buffer, so pattern has to be a writable
// std::string and names the new folder on return. An empty TMPDIR counts as unset.
fs::path freshWorkDir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "tarvelo-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a work folder");
    return pattern;
}

// Called for its effect on the data folder, so the returned paths are dropped. Forging here keeps
// that cost out of the measured runs, since a later call with the same arguments finds the folder
// in place.
void prepare(const Scale& scale)
{
    for (const auto n : scale.qwkCounts)
        randomQwkPacket(n);
    for (const auto n : scale.openCounts)
        randomBlueWavePacket(n, 8);
    for (const auto n : scale.areaCounts)
        randomBlueWavePacket(n, 1);
    longMessagePacket(scale.displayBytes);
}

} // namespace

int main(int argc, char** argv)
{
    // This has to come first: the child must not make a work folder or forge packets, which would
    // raise the memory it is about to measure. The prefix is 14 characters long, so the arguments
    // left are MODE, WORK and OUT.
    if (argc >= 2 && std::strncmp(argv[1], "--tarvelo_rss=", 14) == 0) {
        std::vector<std::string> args{argv[1] + 14};
        args.insert(args.end(), argv + 2, argv + argc);
        return runRssChild(args);
    }

    Scale scale = fullScale();
    bool prepareOnly = false;
    bool noRss = false;
    // The benchmark library expects the program name first, as in a plain argv.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string value;
        const std::string_view arg = argv[i];
        if (takeFlag(arg, "--tarvelo_smoke", value))
            scale = smokeScale();
        else if (takeFlag(arg, "--tarvelo_data", value))
            options().dataDir = value;
        else if (takeFlag(arg, "--tarvelo_iterations", value))
            options().iterations = std::atoll(value.c_str());
        else if (takeFlag(arg, "--tarvelo_no_rss", value))
            noRss = true;
        else if (takeFlag(arg, "--tarvelo_prepare", value))
            prepareOnly = true;
        else
            rest.push_back(argv[i]);
    }

    // Applied after the loop because --tarvelo_smoke replaces the whole scale, which would
    // otherwise undo a --tarvelo_no_rss given before it.
    if (noRss)
        scale.measureRss = false;
    options().workDir = freshWorkDir();
    const bool ownData = options().dataDir.empty();
    // Without a given folder the packets lie inside the work folder and go with it at the end; a
    // folder given by the caller is left alone.
    if (ownData)
        options().dataDir = options().workDir / "data";
    fs::create_directories(options().dataDir);

    int status = 0;
    try {
        prepare(scale);
        if (!prepareOnly) {
            int restCount = static_cast<int>(rest.size());
            // Initialize takes out the flags it knows and lowers restCount, so whatever remains
            // after the program name is an unknown argument.
            benchmark::Initialize(&restCount, rest.data());
            if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
                status = 1;
            else {
                // Registration has to follow the flag loop, because configured() reads the
                // iteration count from options() at that moment.
                registerQwkBenchmarks(scale);
                registerReadingBenchmarks(scale);
                benchmark::RunSpecifiedBenchmarks();
                benchmark::Shutdown();
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "tarvelo_bench: " << e.what() << '\n';
        status = 1;
    }
    // Reached after a caught exception too. The error_code form keeps a failed removal from
    // throwing and hiding the status.
    std::error_code ec;
    fs::remove_all(options().workDir, ec);
    return status;
}
