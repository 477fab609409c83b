#pragma once
// What every benchmark shares: the sizes of a run, forged packets kept in a
// data folder, a settings file with its folders, a prompter that agrees, and
// the timing of an engine call against its reference in the same iteration.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/prompter.h"
#include "settings/settings.h"

namespace tarvelo::bench {

namespace fs = std::filesystem;

struct Scale {
    std::vector<std::uint64_t> qwkCounts;   // QWK conversion and index rebuild
    std::vector<std::uint64_t> openCounts;  // opening a Blue Wave packet
    std::vector<std::uint64_t> areaCounts;  // sorting and Find over one area
    std::size_t displayBytes = 30000;       // showMessage
    bool measureRss = true; // off under valgrind, which cannot start this program again
};

Scale fullScale();
Scale smokeScale();

// Set by main before the benchmarks are registered.
struct RunOptions {
    fs::path dataDir;        // forged packets, kept between runs when given
    fs::path workDir;        // settings, temporary root, copies; removed at exit
    std::int64_t iterations = 0; // fixed count (instruction counting), 0: automatic
};
RunOptions& options();

// Says Yes or OK to everything and counts the questions.
class AgreeingPrompter final : public platform::Prompter {
public:
    platform::Answer ask(const platform::Message& message) override;
    int asked = 0;
};

// A settings file with its own temporary root, mail and reply folders.
class Environment {
public:
    explicit Environment(const std::string& name);
    settings::Store& store() { return *store_; }
    const fs::path& root() const { return root_; }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    fs::path root_;
    std::unique_ptr<settings::Store> store_;
};

// Unpacked forge packets, written once per data folder and never changed
// afterwards: benchmarks work on copies.
fs::path randomQwkPacket(std::uint64_t count);
fs::path randomBlueWavePacket(std::uint64_t count, unsigned areas);
fs::path longMessagePacket(std::size_t textBytes);

// A fresh copy of a packet directory; files named in `linked` are hard links
// (big files the engine only reads).
fs::path copyPacket(const fs::path& from, const fs::path& to,
                    const std::vector<std::string>& linked = {});

// Resident-set high-water marks of a child process running this program
// with args: before its work and after it. The child's own VmHWM, because
// the rusage figure of a spawned child also counts the parent's pages.
struct ChildMemory {
    std::uint64_t idleKib = 0;
    std::uint64_t peakKib = 0;
};
ChildMemory childMemory(const std::vector<std::string>& args);
std::uint64_t highWaterKib();

// Engine time is the benchmark's time; the reference runs in the same
// iteration, so both see the same machine load.
class PairTimer {
public:
    using Clock = std::chrono::steady_clock;
    // label names the instruction-count dumps: "name/size".
    PairTimer(benchmark::State& state, std::string label) : state_(state), label_(std::move(label)) {}
    template <class F>
    void engine(F&& f)
    {
        const double s = timed("engine", f);
        engineSeconds_ += s;
        iterationEngine_ += s;
    }
    template <class F>
    void reference(F&& f)
    {
        referenceSeconds_ += timed("reference", f);
    }
    // Sets the iteration time from the engine part.
    void endIteration();
    // ratio, ref_ms; called once after the loop.
    void report();
    double engineSecondsPerIteration() const;

private:
    double timed(const char* part, auto& f)
    {
        startCount();
        const auto t0 = Clock::now();
        f();
        const auto t1 = Clock::now();
        dumpCount(label_, part);
        return std::chrono::duration<double>(t1 - t0).count();
    }
    static void startCount();
    static void dumpCount(const std::string& label, const char* part);

    benchmark::State& state_;
    std::string label_;
    double engineSeconds_ = 0;
    double referenceSeconds_ = 0;
    double iterationEngine_ = 0;
};

// Applies the run's fixed iteration count, manual time and milliseconds.
benchmark::internal::Benchmark* configured(benchmark::internal::Benchmark* b);

void registerQwkBenchmarks(const Scale& scale);
void registerReadingBenchmarks(const Scale& scale);

// The child modes behind childMemory: mode, work folder, result file.
int runRssChild(const std::vector<std::string>& args);

} // namespace tarvelo::bench
