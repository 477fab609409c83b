// QWK conversion and index rebuild, against walking the same MESSAGES.DAT
// headers with plain buffered reads.

#include "bench_support.h"
#include "header_walk.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "qwk/conversion.h"
#include "qwk/index_rebuild.h"
#include "qwk/progress.h"

namespace tarvelo::bench {

namespace {

// A working copy: MESSAGES.DAT is only read, so it is shared with the data folder.
fs::path workingQwkCopy(std::uint64_t count, const fs::path& to)
{
    return copyPacket(randomQwkPacket(count), to, {"MESSAGES.DAT"});
}

// Both the timed loop and the memory child convert through this call, so the two measurements
// cover the same work. The prompter comes from the caller, while the yield and progress objects
// are new for each conversion.
qwk::ConversionResult convertOnce(Environment& env, const fs::path& packet, AgreeingPrompter& prompter)
{
    platform::NoYield yield;
    qwk::NoProgress progress;
    return qwk::convertQwkPacket({packet, env.store(), prompter, yield, progress});
}

// Works in place on the packet folder and needs no Environment, unlike the conversion. The timed
// loop and the memory child share it.
qwk::RebuildStats rebuildOnce(const fs::path& packet)
{
    platform::NoYield yield;
    qwk::NoProgress progress;
    return qwk::rebuildIndexFiles(packet, "Random Reader", "", yield, progress);
}

// Memory of conversion (or rebuild) alone in a fresh process: its peak
// and the part of it that came with the work.
void reportRss(benchmark::State& state, const std::string& mode, std::uint64_t count)
{
    // the benchmark function runs several times while its iteration count is found
    static std::map<std::string, ChildMemory> measured;
    // Mode and count together name one measurement: "convert" and 1000 give "convert1000" and the
    // folder "rss-convert1000", so conversion and rebuild of the same size stay apart.
    const std::string key = mode + std::to_string(count);
    auto it = measured.find(key);
    if (it == measured.end()) {
        const fs::path work = options().workDir / ("rss-" + key);
        // The subfolder has to be called "packet", because runRssChild looks for its input under
        // that name in the folder it is given.
        workingQwkCopy(count, work / "packet");
        it = measured.emplace(key, childMemory({"--tarvelo_rss=" + mode, work.string()})).first;
    }
    const ChildMemory& m = it->second;
    state.counters["peak_rss_kib"] = benchmark::Counter(static_cast<double>(m.peakKib));
    // Converting before subtracting lets a negative difference stay negative instead of wrapping
    // round as an unsigned one would. An idle mark of 40000 and a peak of 65000 report a growth of
    // 25000.
    state.counters["rss_growth_kib"] =
        benchmark::Counter(static_cast<double>(m.peakKib) - static_cast<double>(m.idleKib));
}

// Each iteration makes its copy first, outside the two timed lambdas, then runs the conversion and
// the plain walk before the timer closes the pair. The memory figures come last, from a separate
// process.
void BM_QwkConversion(benchmark::State& state, std::uint64_t count, bool rss)
{
    Environment env("convert-" + std::to_string(count));
    const fs::path packet = env.dir() / "packet";
    const fs::path messages = packet / "MESSAGES.DAT";
    AgreeingPrompter prompter;
    PairTimer timer(state, "qwk_conversion/" + std::to_string(count));
    for (auto _ : state) {
        // A packet is converted once, just unpacked: no files of an earlier run.
        workingQwkCopy(count, packet);
        // Both results live outside the lambdas so that they can be checked once the timing is
        // over. With a count of 1000, a walk that saw 999 headers marks the run as failed, since a
        // partial read would look fast.
        qwk::ConversionResult result;
        std::uint64_t headers = 0;
        timer.engine([&] { result = convertOnce(env, packet, prompter); });
        timer.reference([&] { headers = readHeadersPlain(messages); });
        timer.endIteration();
        if (!result.converted || result.messages != count || headers != count)
            state.SkipWithError("conversion or reference did not see every message");
    }
    timer.report();
    state.counters["messages"] = benchmark::Counter(static_cast<double>(count));
    if (rss)
        reportRss(state, "convert", count);
}

void BM_QwkIndexRebuild(benchmark::State& state, std::uint64_t count, bool rss)
{
    Environment env("rebuild-" + std::to_string(count));
    // One copy serves the whole loop, so a later iteration rebuilds in the folder the earlier one
    // has already worked on.
    const fs::path packet = workingQwkCopy(count, env.dir() / "packet");
    const fs::path messages = packet / "MESSAGES.DAT";
    PairTimer timer(state, "qwk_index_rebuild/" + std::to_string(count));
    for (auto _ : state) {
        qwk::RebuildStats stats;
        std::uint64_t headers = 0;
        timer.engine([&] { stats = rebuildOnce(packet); });
        timer.reference([&] { headers = readHeadersPlain(messages); });
        timer.endIteration();
        if (stats.messages != count || headers != count)
            state.SkipWithError("rebuild or reference did not see every message");
    }
    timer.report();
    state.counters["messages"] = benchmark::Counter(static_cast<double>(count));
    if (rss)
        reportRss(state, "rebuild", count);
}

} // namespace

// Takes the mode, the work folder and the path of the result file. Exits 2 on a wrong number of
// arguments, 1 when the work failed and 0 otherwise.
int runRssChild(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return 2;
    const std::string& mode = args[0];
    // Set before the Environment is built, so that whatever reads the options from here on gets
    // the parent's folder.
    options().workDir = args[1];
    const fs::path packet = fs::path(args[1]) / "packet";
    Environment env("child");
    AgreeingPrompter prompter;
    // Read after the set-up and before the work. A high-water mark cannot fall, so taking it later
    // would hide the growth that is to be measured.
    const std::uint64_t idle = highWaterKib();
    bool ok = false;
    // An unknown mode runs nothing and leaves ok false, which ends in exit code 1.
    if (mode == "convert")
        ok = convertOnce(env, packet, prompter).converted;
    else if (mode == "rebuild")
        ok = rebuildOnce(packet).messages > 0;
    // Written even when the work failed, as two numbers on one line: idle mark first, peak second.
    std::ofstream(args[2]) << idle << ' ' << highWaterKib() << '\n';
    return ok ? 0 : 1;
}

void registerQwkBenchmarks(const Scale& scale)
{
    // The registered name and the one given to PairTimer are built alike, so a count of 1000
    // appears as "qwk_conversion/1000" in both.
    for (const std::uint64_t count : scale.qwkCounts) {
        configured(benchmark::RegisterBenchmark(("qwk_conversion/" + std::to_string(count)).c_str(),
                                                BM_QwkConversion, count, scale.measureRss));
        configured(benchmark::RegisterBenchmark(("qwk_index_rebuild/" + std::to_string(count)).c_str(),
                                                BM_QwkIndexRebuild, count, scale.measureRss));
    }
}

} // namespace tarvelo::bench
