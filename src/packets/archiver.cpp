#include "packets/archiver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>

#include "packets/messages.h"
#include "packets/temp_dirs.h"
#include "packets/zip_directory.h"
#include "platform/files.h"
#include "platform/process.h"
#include "settings/keys.h"

namespace tarvelo::packets {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> sessionRunning{false};

// A name starting with '-' must never reach an archiver as an option.
std::string absoluteText(const fs::path& path)
{
    std::error_code ec;
    const fs::path abs = fs::absolute(path, ec);
    return (ec ? path : abs).string();
}

} // namespace

ArchiverSession::ArchiverSession() noexcept : acquired_(!sessionRunning.exchange(true)) {}

ArchiverSession::~ArchiverSession()
{
    if (acquired_)
        sessionRunning.store(false);
}

bool ArchiverSession::busy() noexcept
{
    return sessionRunning.load();
}

ArchiverCommands selectCommands(ArchiveType type, const settings::Store& store)
{
    switch (type) {
    case ArchiveType::Zip:
        return {store.get(settings::key::OpenZip), store.get(settings::key::CloseZip)};
    case ArchiveType::Lzh:
        return {store.get(settings::key::OpenLzh), store.get(settings::key::CloseLzh)};
    case ArchiveType::Arj:
        return {store.get(settings::key::OpenArj), store.get(settings::key::CloseArj)};
    default:
        return {};
    }
}

namespace {

// buildCommand without the telling: empty, with the program's name in
// missing, when the program is not found.
std::vector<std::string> resolvedCommand(std::string_view templ, std::string_view dir,
                                         std::string_view file, std::string& missing)
{
    const std::vector<std::string> words = platform::splitCommandWords(templ);
    const std::string program = words.empty() ? std::string() : words.front();
    const auto found = platform::findProgram(program);
    if (!found) {
        missing = program;
        return {};
    }
    std::vector<std::string> argv = platform::fillCommandTemplate(templ, file, dir);
    // Run the program that was found, not whatever a second search finds later.
    if (!argv.empty() && argv.front() == program)
        argv.front() = found->string();
    return argv;
}

} // namespace

std::vector<std::string> buildCommand(std::string_view templ, std::string_view dir,
                                      std::string_view file, platform::Prompter& prompter)
{
    std::string missing;
    std::vector<std::string> argv = resolvedCommand(templ, dir, file, missing);
    if (argv.empty())
        prompter.tell(text::cantFind(missing));
    return argv;
}

bool runArchiver(const std::vector<std::string>& argv, platform::Prompter& prompter,
                 platform::Yield& yield)
{
    // Stopped only when the user cancels the wait.
    struct OnCancel final : platform::RunWatch {
        explicit OnCancel(platform::Yield& y) : yield(y) {}
        bool shouldStop() override { return platform::cancelRequested(yield); }
        platform::Yield& yield;
    } onCancel(yield);
    const auto result = runArchiver(argv, prompter, yield, onCancel);
    return result && result->started();
}

std::optional<platform::StartResult> runArchiver(const std::vector<std::string>& argv,
                                                 platform::Prompter& prompter,
                                                 platform::Yield& yield,
                                                 platform::RunWatch& watch)
{
    const ArchiverSession session;
    if (!session.acquired())
        return std::nullopt;
    const platform::RunningProgram running(yield,
                                           fs::path(argv.empty() ? "" : argv.front()).filename().string());
    const platform::StartResult result = platform::runAndWait(argv, yield, {}, watch);
    if (!result.started())
        prompter.tell(platform::startErrorText(result.errorCode), platform::Icon::Stop);
    return result;
}

namespace {

// Sizes of the regular files in dir, looked up exactly first and else
// without regard to case; the folder is listed at most once, so a packet of
// many entries costs no more than one listing.
class SizesOnDisk {
public:
    explicit SizesOnDisk(fs::path dir) : dir_(std::move(dir)) {}

    std::optional<std::uint64_t> of(const std::string& name)
    {
        std::error_code ec;
        const fs::path exact = dir_ / name;
        if (fs::is_regular_file(fs::symlink_status(exact, ec)))
            return fs::file_size(exact, ec);
        if (!listed_)
            list();
        const auto found = byFoldedName_.find(folded(name));
        if (found == byFoldedName_.end())
            return std::nullopt;
        return found->second;
    }

private:
    static std::string folded(std::string name)
    {
        for (char& c : name)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return name;
    }

    void list()
    {
        listed_ = true;
        std::error_code ec;
        for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code statError;
            if (fs::is_regular_file(it->symlink_status(statError)))
                byFoldedName_.emplace(folded(it->path().filename().string()),
                                      fs::file_size(it->path(), statError));
        }
    }

    fs::path dir_;
    bool listed_ = false;
    std::map<std::string, std::uint64_t> byFoldedName_;
};

// The first file of the zip directory that is not in dir with its declared
// size, or nothing. Entries that name folders, links or paths are not
// looked for: the clean-up takes away whatever they made.
std::optional<std::string> firstFileNotWhole(const ZipDirectory& zip, const fs::path& dir)
{
    std::map<std::string, std::vector<std::uint64_t>> declared;
    std::vector<const std::string*> order;
    for (const ZipEntry& entry : zip.entries) {
        if (!entry.regularFile || !platform::isPlainFileName(entry.name))
            continue;
        auto [at, added] = declared.try_emplace(entry.name);
        at->second.push_back(entry.size);
        if (added)
            order.push_back(&at->first);
    }
    SizesOnDisk onDisk(dir);
    for (const std::string* name : order) {
        // a name stored twice: either copy may be the one that came out
        const auto size = onDisk.of(*name);
        const auto& sizes = declared[*name];
        if (!size || std::find(sizes.begin(), sizes.end(), *size) == sizes.end())
            return *name;
    }
    return std::nullopt;
}

// Stops the archiver when the user cancels the wait.
class CancelWatch : public platform::RunWatch {
public:
    explicit CancelWatch(platform::Yield& yield) : yield_(yield) {}
    bool shouldStop() override
    {
        cancelled_ = cancelled_ || platform::cancelRequested(yield_);
        return cancelled_;
    }
    bool cancelled() const { return cancelled_; }

private:
    platform::Yield& yield_;
    bool cancelled_ = false;
};

class ExtractWatch final : public CancelWatch {
public:
    ExtractWatch(platform::Yield& yield, GrowthWatch& growth) : CancelWatch(yield), growth_(growth) {}
    bool shouldStop() override { return CancelWatch::shouldStop() || growth_.shouldStop(); }
    bool passedLimit() const { return growth_.passedLimit(); }

private:
    GrowthWatch& growth_;
};

// The last non-empty line, control characters blanked, kept short: it goes
// into a message box.
std::string lastLine(std::string_view output)
{
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r' ||
                               output.back() == ' ' || output.back() == '\t'))
        output.remove_suffix(1);
    const auto start = output.find_last_of("\r\n");
    std::string line(output.substr(start == std::string_view::npos ? 0 : start + 1));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    constexpr std::size_t kLongest = 240;
    if (line.size() > kLongest)
        line = line.substr(0, kLongest) + "...";
    return line;
}

void judgeEnd(const platform::StartResult& end, const ExtractWatch& watch,
              ExtractOutcome& outcome)
{
    outcome.exitStatus = end.exitStatus;
    outcome.signal = end.signal;
    outcome.archiverSaid = lastLine(end.errorOutput);
    if (watch.cancelled())
        outcome.failure = ExtractFailure::Cancelled;
    else if (watch.passedLimit())
        outcome.failure = ExtractFailure::OverLimit;
    else if (end.signal != 0)
        outcome.failure = ExtractFailure::Signal;
    else if (end.exitStatus != 0)
        outcome.failure = ExtractFailure::ExitStatus;
}

// What an extract needs before its archiver starts.
struct ExtractPlan {
    ExtractOutcome outcome; // run is Ran when the archiver may start
    std::vector<std::string> argv;
    std::optional<ZipDirectory> zip;
    std::string missing; // the program that was not found
};

// The steps before the start, telling nothing.
ExtractPlan planExtract(std::string_view openTemplate, const fs::path& archive, const fs::path& dir,
                        const UnpackLimit& limit)
{
    ExtractPlan plan;
    plan.outcome.limit = limit;
    if (ArchiverSession::busy()) {
        plan.outcome.run = ArchiverRun::Busy;
        return plan;
    }
    plan.argv = resolvedCommand(openTemplate, absoluteText(dir), absoluteText(archive), plan.missing);
    if (plan.argv.empty()) {
        plan.outcome.run = ArchiverRun::NotFound;
        return plan;
    }
    plan.outcome.program = fs::path(plan.argv.front()).filename().string();

    if (detectArchiveType(archive) == ArchiveType::Zip)
        plan.zip = readZipDirectory(archive);
    if (plan.zip && plan.zip->declaredTotal > limit.bytes) {
        plan.outcome.run = ArchiverRun::Failed;
        plan.outcome.failure = ExtractFailure::OverLimit;
    }
    return plan;
}

// The steps after the wait; end is empty when another archiver ran.
ExtractOutcome checkExtract(ExtractOutcome outcome, const std::optional<ZipDirectory>& zip,
                            const fs::path& dir,
                            const std::optional<platform::StartResult>& end,
                            const ExtractWatch& watch)
{
    // A hostile archive may leave links or sub-directories that a later
    // open or the clean-up would otherwise follow.
    removeNonRegularEntries(dir);
    if (!end) {
        outcome.run = ArchiverRun::Busy;
        return outcome;
    }
    if (!end->started()) {
        outcome.run = ArchiverRun::NotStarted;
        return outcome;
    }
    judgeEnd(*end, watch, outcome);
    if (outcome.failure == ExtractFailure::None && zip) {
        if (auto damaged = firstFileNotWhole(*zip, dir)) {
            outcome.failure = ExtractFailure::NotWhole;
            outcome.damagedFile = std::move(*damaged);
        }
    }
    if (outcome.failure != ExtractFailure::None)
        outcome.run = outcome.failure == ExtractFailure::Cancelled ? ArchiverRun::Cancelled
                                                                    : ArchiverRun::Failed;
    return outcome;
}

} // namespace

ExtractOutcome extractChecked(std::string_view openTemplate, const fs::path& archive,
                              const fs::path& dir, const UnpackLimit& limit,
                              platform::Prompter& prompter, platform::Yield& yield)
{
    ExtractPlan plan = planExtract(openTemplate, archive, dir, limit);
    if (plan.outcome.run == ArchiverRun::NotFound)
        prompter.tell(text::cantFind(plan.missing));
    if (plan.outcome.run != ArchiverRun::Ran)
        return plan.outcome;
    GrowthWatch growth(dir, limit.bytes);
    ExtractWatch watch(yield, growth);
    const auto end = runArchiver(plan.argv, prompter, yield, watch);
    return checkExtract(std::move(plan.outcome), plan.zip, dir, end, watch);
}

StartedExtract::StartedExtract(ExtractOutcome outcome, std::optional<ZipDirectory> zip, fs::path dir,
                               const std::vector<std::string>& argv)
    : outcome_(std::move(outcome)), zip_(std::move(zip)), dir_(std::move(dir)),
      growth_(dir_, outcome_.limit.bytes), program_(platform::startProgram(argv))
{
    if (!started())
        return;
    // Nobody waits yet: this thread holds the archiver to the limit meanwhile.
    guard_ = std::jthread([this](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        while (!stop.stop_requested()) {
            if (growth_.shouldStop()) {
                program_.kill();
                return;
            }
            wake.wait_for(lock, stop, std::chrono::milliseconds(10), [] { return false; });
        }
    });
}

StartedExtract::~StartedExtract() = default;

std::unique_ptr<StartedExtract> startExtract(std::string_view openTemplate, const fs::path& archive,
                                             const fs::path& dir, const UnpackLimit& limit)
{
    ExtractPlan plan = planExtract(openTemplate, archive, dir, limit);
    if (plan.outcome.run != ArchiverRun::Ran)
        return nullptr;
    auto started = std::make_unique<StartedExtract>(std::move(plan.outcome), std::move(plan.zip), dir,
                                                    plan.argv);
    return started->started() ? std::move(started) : nullptr;
}

ExtractOutcome finishExtract(StartedExtract& started, platform::Yield& yield)
{
    started.guard_.request_stop();
    if (started.guard_.joinable())
        started.guard_.join();
    ExtractWatch watch(yield, started.growth_);
    std::optional<platform::StartResult> end;
    {
        const ArchiverSession session;
        if (session.acquired()) {
            const platform::RunningProgram running(yield, started.outcome_.program);
            end = platform::waitForProgram(started.program_, yield, watch);
        }
    }
    return checkExtract(std::move(started.outcome_), started.zip_, started.dir_, end, watch);
}

std::string failureText(const ExtractOutcome& outcome, const fs::path& archive,
                        const fs::path& dir)
{
    const std::string name = archive.filename().string();
    constexpr std::uint64_t kMegabyte = 1u << 20;
    switch (outcome.failure) {
    case ExtractFailure::ExitStatus:
        return text::archiverEndedWithStatus(outcome.program, outcome.exitStatus, name);
    case ExtractFailure::Signal:
        return text::archiverEndedBySignal(outcome.program, outcome.signal, name);
    case ExtractFailure::NotWhole:
        return text::notUnpackedWhole(name, outcome.damagedFile);
    case ExtractFailure::OverLimit:
        if (outcome.limit.isFreeSpace)
            return text::overFreeSpace(name, outcome.limit.bytes / kMegabyte,
                                       dir.parent_path().string());
        return text::overUnpackLimit(name, outcome.limit.bytes / kMegabyte);
    case ExtractFailure::Cancelled: // asked for, so not told
    case ExtractFailure::None:
        break;
    }
    return {};
}

std::string archiverReport(const ExtractOutcome& outcome)
{
    switch (outcome.failure) {
    case ExtractFailure::ExitStatus:
    case ExtractFailure::Signal:
    case ExtractFailure::NotWhole:
        break;
    default:
        return {};
    }
    return outcome.archiverSaid.empty() ? std::string() : "\r\n" + outcome.archiverSaid;
}

namespace {

ArchiverRun extractTelling(std::string_view openTemplate, const fs::path& archive,
                           const fs::path& dir, const UnpackLimit& limit,
                           platform::Prompter& prompter, platform::Yield& yield)
{
    const ExtractOutcome outcome = extractChecked(openTemplate, archive, dir, limit, prompter, yield);
    if (outcome.run == ArchiverRun::Failed)
        prompter.tell(failureText(outcome, archive, dir) + "." + archiverReport(outcome),
                      platform::Icon::Stop);
    return outcome.run;
}

} // namespace

ArchiverRun extractInto(std::string_view openTemplate, const fs::path& archive,
                        const fs::path& dir, platform::Prompter& prompter,
                        platform::Yield& yield)
{
    return extractTelling(openTemplate, archive, dir, unpackLimit(0, dir), prompter, yield);
}

ArchiverRun extractInto(std::string_view openTemplate, const fs::path& archive,
                        const fs::path& dir, const settings::Store& store,
                        platform::Prompter& prompter, platform::Yield& yield)
{
    return extractTelling(openTemplate, archive, dir, unpackLimit(store, dir), prompter, yield);
}

std::string allFilesPattern(const fs::path& dir)
{
    return (dir / "*.*").string();
}

ArchiverRun packFiles(std::string_view closeTemplate, const fs::path& archive,
                      std::string_view files, platform::Prompter& prompter,
                      platform::Yield& yield)
{
    if (ArchiverSession::busy())
        return ArchiverRun::Busy;
    const auto argv = buildCommand(closeTemplate, files, absoluteText(archive), prompter);
    if (argv.empty())
        return ArchiverRun::NotFound;
    CancelWatch watch(yield);
    const auto end = runArchiver(argv, prompter, yield, watch);
    if (!end)
        return ArchiverRun::Busy;
    if (!end->started())
        return ArchiverRun::NotStarted;
    return watch.cancelled() ? ArchiverRun::Cancelled : ArchiverRun::Ran;
}

} // namespace tarvelo::packets
