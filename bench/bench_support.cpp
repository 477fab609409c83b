/*
 * Forges the packets a benchmark run needs and measures time and memory around the engine. Packets
 * are kept in options().dataDir under names built from their parameters, and copyPacket gives a
 * benchmark a directory of its own. Settings, folders and child results go under
 * options().workDir, so both paths must be set before these functions are used. childMemory runs
 * this same executable again and reads its figures from a file, while PairTimer adds up engine and
 * reference seconds and gives the library only the engine's.
 */
#include "bench_support.h"

#include <valgrind/callgrind.h>

#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "forge.h"
#include "platform/profile.h"
#include "settings/keys.h"

extern char** environ;

namespace tarvelo::bench {

Scale fullScale()
{
    // The values follow the order of Scale's fields: QWK counts, opening counts, one-area counts,
    // text bytes, memory figures.
    return Scale{{10000, 100000}, {10000, 50000}, {10000, 50000}, 30000, true};
}

Scale smokeScale()
{
    return Scale{{300}, {300}, {400}, 30000, true};
}

// One object for the whole program, made on the first call. Callers get a reference, so what main
// writes is what every later reader sees.
RunOptions& options()
{
    static RunOptions o;
    return o;
}

platform::Answer AgreeingPrompter::ask(const platform::Message& message)
{
    ++asked;
    switch (message.buttons) {
    case platform::Buttons::Ok:
    case platform::Buttons::OkCancel:
        return platform::Answer::Ok;
    default:
        return platform::Answer::Yes;
    }
}

// The folder is named after the environment, so two environments of the same name in one run would
// share settings file and folders.
Environment::Environment(const std::string& name) : dir_(options().workDir / name)
{
    fs::create_directories(dir_);
    root_ = dir_ / "tmp";
    fs::create_directories(root_);
    // the engine refuses a temporary root others can enter
    fs::permissions(root_, fs::perms::owner_all);
    fs::create_directories(dir_ / "mail");
    fs::create_directories(dir_ / "replies");
    store_ = std::make_unique<settings::Store>(platform::ProfileFile(dir_ / "TARVELO.INI"));
    store_->set(settings::key::TempDir, root_.string());
    store_->set(settings::key::DefaultMailPath, (dir_ / "mail").string());
    store_->set(settings::key::ReplyPath, (dir_ / "replies").string());
}

namespace {

// Written into a scratch name and renamed, so an interrupted run leaves no
// half packet that a later run would take for a whole one.
template <class Write>
fs::path cached(const std::string& name, Write&& write)
{
    const fs::path dir = options().dataDir / name;
    // The name is the only check. A change to forging options that the name does not carry, such
    // as variant, leaves old packets in use until the data folder is emptied.
    if (fs::exists(dir))
        return dir;
    const fs::path scratch = options().dataDir / (name + ".partial");
    // Clears what an interrupted run left, so old and new files cannot mix in one packet.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    write(scratch);
    // The scratch folder sits beside the final one, so the rename stays within one file system and
    // the finished name appears in one step.
    fs::rename(scratch, dir);
    return dir;
}

} // namespace

fs::path randomQwkPacket(std::uint64_t count)
{
    return cached("qwk-" + std::to_string(count), [&](const fs::path& dir) {
        forge::RandomOptions o;
        o.kind = forge::Kind::Qwk;
        o.count = count;
        o.variant = 7;
        o.areas = 8;
        forge::writeRandomUnpacked(o, dir);
    });
}

fs::path randomBlueWavePacket(std::uint64_t count, unsigned areas)
{
    // Both numbers belong in the name: 10000 messages over 8 areas and over 1 area become
    // bw-10000-8 and bw-10000-1.
    return cached("bw-" + std::to_string(count) + "-" + std::to_string(areas), [&](const fs::path& dir) {
        forge::RandomOptions o;
        o.kind = forge::Kind::BlueWave;
        o.count = count;
        o.variant = 7;
        o.areas = areas;
        forge::writeRandomUnpacked(o, dir);
    });
}

fs::path longMessagePacket(std::size_t textBytes)
{
    return cached("long-" + std::to_string(textBytes), [&](const fs::path& dir) {
        forge::Packet p;
        p.id = "LONG";
        p.board = "Long Board";
        p.login = "John Doe";
        p.areas.push_back({"1", "GENERAL", "General"});
        forge::Message m;
        m.area = "1";
        m.number = 1;
        m.from = "Ada Lindqvist";
        m.to = "All";
        m.subject = "A long one";
        m.lineEnd = forge::LineEnd::Raw;
        // Paragraphs of several hundred characters: every one needs breaking.
        static constexpr std::string_view kWords[] = {"modem", "packet", "the", "reader,", "baud",
                                                      "sysop.", "echo", "upload", "door", "night!"};
        std::size_t w = 0;
        std::size_t paragraph = 0;
        // The ten words hold 51 characters, so 90 of them with 89 spaces make a paragraph of 548,
        // and the two line ends bring it to 552.
        while (m.text.size() < textBytes) {
            std::string word(kWords[w++ % std::size(kWords)]);
            if (++paragraph % 90 == 0)
                word += "\r\n\r\n";
            else
                word += ' ';
            m.text += word;
        }
        // The last word can overshoot, so the text is cut to the exact size. At 30000 bytes, 54
        // paragraphs take 29808 and the remaining 192 end in "modem pac".
        m.text.resize(textBytes);
        p.messages.push_back(m);
        forge::writeUnpacked(p, dir);
    });
}

// Whatever stood at to is deleted first. A linked file shares its data with the kept packet, so
// writing to it would change the original, and both folders must lie on one file system. Names in
// linked must match exactly.
fs::path copyPacket(const fs::path& from, const fs::path& to, const std::vector<std::string>& linked)
{
    fs::remove_all(to);
    fs::create_directories(to);
    fs::permissions(to, fs::perms::owner_all);
    for (const auto& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        bool link = false;
        for (const auto& l : linked)
            link = link || l == name;
        if (link)
            fs::create_hard_link(e.path(), to / name);
        else
            fs::copy_file(e.path(), to / name);
    }
    return to;
}

ChildMemory childMemory(const std::vector<std::string>& args)
{
    const fs::path result = options().workDir / "child-memory.txt";
    // Without this a child that wrote nothing could pass off an earlier child's figures as its
    // own.
    fs::remove(result);
    std::vector<std::string> all{"/proc/self/exe"};
    all.insert(all.end(), args.begin(), args.end());
    // The result path goes last, where the child looks for its output file; args must therefore
    // begin with the --tarvelo_rss flag and its mode, followed by the work folder.
    all.push_back(result.string());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, which must stay unchanged until the child is
    // started.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start the measuring child");
    int status = 0;
    // A child killed by a signal counts as failed, as does a nonzero exit code.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the measuring child failed");
    std::ifstream in(result);
    ChildMemory m;
    if (!(in >> m.idleKib >> m.peakKib))
        throw std::runtime_error("the measuring child wrote no figures");
    return m;
}

std::uint64_t highWaterKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // Skips the six characters of "VmHWM:"; strtoull passes over the blanks and stops before the
    // unit, so "VmHWM:   5120 kB" gives 5120. Without such a line the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Several engine() calls in one iteration add up to one time. The sum is cleared here, so leaving
// the call out would carry it into the next iteration.
void PairTimer::endIteration()
{
    state_.SetIterationTime(iterationEngine_);
    iterationEngine_ = 0;
}

// With 2 s of engine and 0.5 s of reference over 100 iterations, ref_ms is 5 and ratio is 4; a
// ratio above 1 means the engine was slower. No counters are set when there is nothing to divide
// by.
void PairTimer::report()
{
    const double n = static_cast<double>(state_.iterations());
    if (n == 0 || referenceSeconds_ <= 0)
        return;
    state_.counters["ref_ms"] = benchmark::Counter(referenceSeconds_ * 1000 / n);
    state_.counters["ratio"] = benchmark::Counter(engineSeconds_ / referenceSeconds_);
}

double PairTimer::engineSecondsPerIteration() const
{
    const auto n = state_.iterations();
    return n == 0 ? 0 : engineSeconds_ / static_cast<double>(n);
}

// Under callgrind each timed part becomes its own dump, named after it;
// outside valgrind these are no-ops.
void PairTimer::startCount()
{
    // Zeroed just before the timed part, so the dump leaves out the setup that ran earlier.
    CALLGRIND_ZERO_STATS;
}

void PairTimer::dumpCount(const std::string& label, const char* part)
{
    if (RUNNING_ON_VALGRIND) {
        const std::string name = label + "/" + part;
        CALLGRIND_DUMP_STATS_AT(name.c_str());
    }
}

// Manual time means the library relies on SetIterationTime, so a benchmark configured here has to
// call it in each iteration, as PairTimer::endIteration does. An iteration count of 0 leaves the
// choice to the library.
benchmark::internal::Benchmark* configured(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()->Unit(benchmark::kMillisecond);
    if (options().iterations > 0)
        b->Iterations(options().iterations);
    return b;
}

} // namespace tarvelo::bench
