#pragma once
// Archiver command templates and running the archiver. Every archiver call of
// the program goes through buildCommand and runArchiver.

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include <optional>

#include "packets/archive_type.h"
#include "packets/unpack_limit.h"
#include "packets/zip_directory.h"
#include "platform/process.h"
#include "platform/prompter.h"
#include "settings/settings.h"

namespace tarvelo::packets {

// Held while an archiver runs. The wait keeps the gui responsive, so the gui
// could start a second packet operation from inside the first one's wait:
// it asks busy() first, and the operations here refuse while it is true.
class ArchiverSession {
public:
    ArchiverSession() noexcept;
    ~ArchiverSession();
    ArchiverSession(const ArchiverSession&) = delete;
    ArchiverSession& operator=(const ArchiverSession&) = delete;

    // False when another session was already running: do nothing then.
    bool acquired() const noexcept { return acquired_; }

    static bool busy() noexcept;

private:
    bool acquired_;
};

// The open and close templates of an archive type, read from `Packers` now.
// Types without an archiver get empty templates.
struct ArchiverCommands {
    std::string open;
    std::string close;
};
ArchiverCommands selectCommands(ArchiveType type, const settings::Store& store);

// Fills the template (split into words first, so a path with blanks, quotes
// or ';' stays one argument) and finds its program. When the program is not
// found the user is told and the result is empty. Word 0 of a non-empty
// result is the program's full path.
std::vector<std::string> buildCommand(std::string_view templ, std::string_view dir,
                                      std::string_view file, platform::Prompter& prompter);

// Runs the command and waits until it has ended, yielding meanwhile; the
// exit code is not judged (callers look at the files). False, after telling
// the user why, when it could not be started; false without a word when
// another archiver is running.
bool runArchiver(const std::vector<std::string>& argv, platform::Prompter& prompter,
                 platform::Yield& yield);

// The same, with how it ended (exit status, signal, stopped by the watch);
// nothing when another archiver is running.
std::optional<platform::StartResult> runArchiver(const std::vector<std::string>& argv,
                                                 platform::Prompter& prompter,
                                                 platform::Yield& yield,
                                                 platform::RunWatch& watch);

enum class ArchiverRun {
    Ran,        // it ran; whether it did its job is for the files to show
    NotFound,   // the user was told "Can't Find"
    NotStarted, // the user was told the start error
    Busy,       // another archiver is running; nothing was done or told
    Failed,     // extract only: it failed, was stopped, or left a file short
    Cancelled,  // the user stopped it through a CancellableYield; nothing told
};

enum class ExtractFailure { None, ExitStatus, Signal, NotWhole, OverLimit, Cancelled };

struct ExtractOutcome {
    ArchiverRun run = ArchiverRun::Ran;
    ExtractFailure failure = ExtractFailure::None;
    std::string program; // the archiver's file name
    int exitStatus = 0;
    int signal = 0;
    std::string damagedFile;
    UnpackLimit limit;
    std::string archiverSaid; // the last line it wrote to stderr, if any
};

// Runs an open template on archive with dir as %d, held to limit: a zip
// whose directory declares more is refused before the archiver starts, and
// an archiver that writes more is stopped. Then removes everything in dir
// that is not a regular file and, for a zip, checks that every file of its
// directory came out with its declared size. Not found and not started are
// told; a failure is only described in the result. When yield is a
// platform::CancellableYield and the user cancels, the archiver is killed
// and the run is Cancelled; what it wrote into dir is the caller's to remove.
ExtractOutcome extractChecked(std::string_view openTemplate, const std::filesystem::path& archive,
                              const std::filesystem::path& dir, const UnpackLimit& limit,
                              platform::Prompter& prompter, platform::Yield& yield);

// extractChecked in two steps, for an archiver started before the program
// can wait for it (the packet named on the command line unpacks while the
// window is made). Until finishExtract a thread of its own holds the
// archiver to the limit; dropped unfinished, the archiver is killed.
class StartedExtract {
public:
    // Starts argv; started() tells whether it runs.
    StartedExtract(ExtractOutcome outcome, std::optional<ZipDirectory> zip, std::filesystem::path dir,
                   const std::vector<std::string>& argv);
    ~StartedExtract();
    StartedExtract(const StartedExtract&) = delete;
    StartedExtract& operator=(const StartedExtract&) = delete;

    bool started() const { return program_.startError() == 0; }

private:
    friend ExtractOutcome finishExtract(StartedExtract& started, platform::Yield& yield);
    ExtractOutcome outcome_;
    std::optional<ZipDirectory> zip_;
    std::filesystem::path dir_;
    GrowthWatch growth_;
    platform::StartedProgram program_;
    std::jthread guard_; // last, so it stops before the program goes
};

// What extractChecked does before its wait, telling nothing: nothing when
// the archiver would not run (busy, not found, over the limit, not
// started), so that extractChecked, run later, tells why.
std::unique_ptr<StartedExtract> startExtract(std::string_view openTemplate,
                                             const std::filesystem::path& archive,
                                             const std::filesystem::path& dir,
                                             const UnpackLimit& limit);

// The rest of extractChecked: the wait (yielding, cancellable, held to the
// limit) and the checks of the files.
ExtractOutcome finishExtract(StartedExtract& started, platform::Yield& yield);

// The failure of an outcome as a sentence without its ending.
std::string failureText(const ExtractOutcome& outcome, const std::filesystem::path& archive,
                        const std::filesystem::path& dir);

// The archiver's own last words on a failure, as a line to add after the
// sentence ("\r\n" and the line); empty when it said nothing.
std::string archiverReport(const ExtractOutcome& outcome);

// extractChecked that tells a failure itself (the sentence and a full stop,
// Stop icon) and answers Failed. Without a store the default limit applies.
ArchiverRun extractInto(std::string_view openTemplate, const std::filesystem::path& archive,
                 const std::filesystem::path& dir, platform::Prompter& prompter,
                 platform::Yield& yield);
ArchiverRun extractInto(std::string_view openTemplate, const std::filesystem::path& archive,
                        const std::filesystem::path& dir, const settings::Store& store,
                        platform::Prompter& prompter, platform::Yield& yield);

// "DIR/*.*": every file of a directory, as the close templates take it.
std::string allFilesPattern(const std::filesystem::path& dir);

// Runs a close template: %f = archive, %d = files (allFilesPattern or one
// file). Ran only says the archiver ran; the caller checks the archive on
// disk before relying on it. Cancelled when the user stopped it (killed,
// like an extract); tquz writes beside the old archive and renames, so its
// old archive is still whole then.
ArchiverRun packFiles(std::string_view closeTemplate, const std::filesystem::path& archive,
               std::string_view files, platform::Prompter& prompter, platform::Yield& yield);

} // namespace tarvelo::packets
