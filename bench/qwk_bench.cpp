// QWK conversion and index rebuild, against walking the same MESSAGES.DAT
// headers with plain buffered reads.

#include "bench_support.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "qwk/conversion.h"
#include "qwk/index_rebuild.h"
#include "qwk/progress.h"

namespace tarvelo::bench {

namespace {

constexpr std::size_t kBlock = 128;
constexpr std::size_t kBlockCountAt = 116;
constexpr std::size_t kBlockCountWidth = 6;

// The reference: every message header in file order, read with stdio's
// buffer, the text blocks skipped by seeking. Returns the headers seen.
[[gnu::noinline]] std::uint64_t readHeadersPlain(const fs::path& messagesDat)
{
    std::FILE* f = std::fopen(messagesDat.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + messagesDat.string());
    static char buffer[64 * 1024];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    std::fseek(f, kBlock, SEEK_SET); // the packet header block
    unsigned char header[kBlock];
    std::uint64_t headers = 0;
    while (std::fread(header, 1, kBlock, f) == kBlock) {
        long blocks = 0;
        for (std::size_t i = kBlockCountAt; i < kBlockCountAt + kBlockCountWidth; ++i)
            if (header[i] >= '0' && header[i] <= '9')
                blocks = blocks * 10 + (header[i] - '0');
        ++headers;
        if (blocks > 1)
            std::fseek(f, (blocks - 1) * static_cast<long>(kBlock), SEEK_CUR);
    }
    std::fclose(f);
    return headers;
}

// A working copy: MESSAGES.DAT is only read, so it is shared with the data folder.
fs::path workingQwkCopy(std::uint64_t count, const fs::path& to)
{
    return copyPacket(randomQwkPacket(count), to, {"MESSAGES.DAT"});
}

qwk::ConversionResult convertOnce(Environment& env, const fs::path& packet, AgreeingPrompter& prompter)
{
    platform::NoYield yield;
    qwk::NoProgress progress;
    return qwk::convertQwkPacket({packet, env.store(), prompter, yield, progress});
}

qwk::RebuildStats rebuildOnce(const fs::path& packet)
{
    platform::NoYield yield;
    qwk::NoProgress progress;
    return qwk::rebuildIndexFiles(packet, "Random Reader", "", yield, progress);
}

// Peak RSS of conversion (or rebuild) alone in a fresh process, and of the
// same process doing nothing, so the difference is the work's own memory.
void reportRss(benchmark::State& state, const std::string& mode, std::uint64_t count)
{
    // the benchmark function runs several times while its iteration count is found
    static std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> measured;
    const std::string key = mode + std::to_string(count);
    if (auto it = measured.find(key); it != measured.end()) {
        state.counters["peak_rss_kib"] = benchmark::Counter(static_cast<double>(it->second.second));
        state.counters["rss_over_idle_kib"] =
            benchmark::Counter(static_cast<double>(it->second.second) - static_cast<double>(it->second.first));
        return;
    }
    const fs::path work = options().workDir / ("rss-" + mode + "-" + std::to_string(count));
    workingQwkCopy(count, work / "packet");
    const std::uint64_t base = childPeakRssKib({"--tarvelo_rss=baseline", work.string()});
    const std::uint64_t peak = childPeakRssKib({"--tarvelo_rss=" + mode, work.string()});
    measured[key] = {base, peak};
    reportRss(state, mode, count);
}

void BM_QwkConversion(benchmark::State& state, std::uint64_t count, bool rss)
{
    Environment env("convert-" + std::to_string(count));
    const fs::path packet = workingQwkCopy(count, env.dir() / "packet");
    const fs::path messages = packet / "MESSAGES.DAT";
    AgreeingPrompter prompter;
    PairTimer timer(state);
    for (auto _ : state) {
        qwk::ConversionResult result;
        std::uint64_t headers = 0;
        timer.engine("qwk_conversion", [&] { result = convertOnce(env, packet, prompter); });
        timer.reference("qwk_conversion", [&] { headers = readHeadersPlain(messages); });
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
    const fs::path packet = workingQwkCopy(count, env.dir() / "packet");
    const fs::path messages = packet / "MESSAGES.DAT";
    PairTimer timer(state);
    for (auto _ : state) {
        qwk::RebuildStats stats;
        std::uint64_t headers = 0;
        timer.engine("qwk_index_rebuild", [&] { stats = rebuildOnce(packet); });
        timer.reference("qwk_index_rebuild", [&] { headers = readHeadersPlain(messages); });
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

int runRssChild(const std::vector<std::string>& args)
{
    // args: mode, work folder (holding "packet")
    if (args.size() != 2)
        return 2;
    const std::string& mode = args[0];
    options().workDir = args[1];
    if (mode == "baseline")
        return 0;
    const fs::path packet = fs::path(args[1]) / "packet";
    if (mode == "convert") {
        Environment env("child");
        AgreeingPrompter prompter;
        return convertOnce(env, packet, prompter).converted ? 0 : 1;
    }
    if (mode == "rebuild")
        return rebuildOnce(packet).messages > 0 ? 0 : 1;
    return 2;
}

void registerQwkBenchmarks(const Scale& scale)
{
    for (const std::uint64_t count : scale.qwkCounts) {
        configured(benchmark::RegisterBenchmark(("qwk_conversion/" + std::to_string(count)).c_str(),
                                                BM_QwkConversion, count, scale.measureRss));
        configured(benchmark::RegisterBenchmark(("qwk_index_rebuild/" + std::to_string(count)).c_str(),
                                                BM_QwkIndexRebuild, count, scale.measureRss));
    }
}

} // namespace tarvelo::bench
