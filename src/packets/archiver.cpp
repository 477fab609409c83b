#include "packets/archiver.h"

#include <atomic>
#include <system_error>

#include "packets/messages.h"
#include "packets/temp_dirs.h"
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

std::vector<std::string> buildCommand(std::string_view templ, std::string_view dir,
                                      std::string_view file, platform::Prompter& prompter)
{
    const std::vector<std::string> words = platform::splitCommandWords(templ);
    const std::string program = words.empty() ? std::string() : words.front();
    const auto found = platform::findProgram(program);
    if (!found) {
        prompter.tell(text::cantFind(program));
        return {};
    }
    std::vector<std::string> argv = platform::fillCommandTemplate(templ, file, dir);
    // Run the program that was found, not whatever a second search finds later.
    if (!argv.empty() && argv.front() == program)
        argv.front() = found->string();
    return argv;
}

bool runArchiver(const std::vector<std::string>& argv, platform::Prompter& prompter,
                 platform::Yield& yield)
{
    const ArchiverSession session;
    if (!session.acquired())
        return false;
    const platform::StartResult result = platform::runAndWait(argv, yield);
    if (!result.started()) {
        prompter.tell(platform::startErrorText(result.errorCode), platform::Icon::Stop);
        return false;
    }
    return true;
}

ArchiverRun extractInto(std::string_view openTemplate, const fs::path& archive,
                        const fs::path& dir, platform::Prompter& prompter,
                        platform::Yield& yield)
{
    if (ArchiverSession::busy())
        return ArchiverRun::Busy;
    const auto argv =
        buildCommand(openTemplate, absoluteText(dir), absoluteText(archive), prompter);
    if (argv.empty())
        return ArchiverRun::NotFound;
    const bool ran = runArchiver(argv, prompter, yield);
    // A hostile archive may leave links or sub-directories that a later
    // open or the clean-up would otherwise follow.
    removeNonRegularEntries(dir);
    return ran ? ArchiverRun::Ran : ArchiverRun::NotStarted;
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
    return runArchiver(argv, prompter, yield) ? ArchiverRun::Ran : ArchiverRun::NotStarted;
}

} // namespace tarvelo::packets
