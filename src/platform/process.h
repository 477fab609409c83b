#pragma once
// Starting outside programs (archivers, viewers, editors) without a shell.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prompter.h"

namespace tarvelo::platform {

// A Yield for waits the user may stop (a Cancel button while an archiver
// runs). Waits that can be stopped ask it after each yield.
class CancellableYield : public Yield {
public:
    virtual bool cancelRequested() = 0;
    // A program the user may stop runs from programStarted (its file name) to
    // programEnded: the gui shows that it runs and how to stop it.
    virtual void programStarted(std::string_view /*name*/) {}
    virtual void programEnded() {}
};

// True when yield can be cancelled and the user asked to.
bool cancelRequested(Yield& yield);

// Tells a CancellableYield that a program it may stop runs for this guard's life.
class RunningProgram {
public:
    RunningProgram(Yield& yield, std::string_view name);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

private:
    CancellableYield* yield_;
};

// Searches the program's own directory and PATH, names compared without
// regard to case, a DOS ".exe"/".com" ending ignored (so "Tquz.Exe" finds
// "tquz"). Never the working folder: that is the mail folder, and a
// downloaded file there must not run in the archiver's place; empty and
// relative PATH entries are skipped for the same reason. A name with a
// separator ("/usr/bin/arj", "./arj") is taken as a path. Only executable
// regular files count. The result is absolute.
std::optional<std::filesystem::path> findProgram(std::string_view name);

// Sets the program's own directory (from argv[0]); used by findProgram.
void setOwnProgramDirectory(const std::filesystem::path& dir);

// The folder of the running program's own file; empty when it cannot be told.
std::filesystem::path runningProgramDirectory();

// Splits a command template into words at blanks; double quotes group blanks
// into a word and are removed.
std::vector<std::string> splitCommandWords(std::string_view templ);

// Fills an archiver template: split into words first, then the first "%f"
// (unless it stands at position 0 of the template) becomes file and the first
// "%d" becomes dir, inside their words, so a path with blanks stays one word.
std::vector<std::string> fillCommandTemplate(std::string_view templ,
                                             std::string_view file,
                                             std::string_view dir);

// Start failures map to the old error codes: 2 not found, 3 working directory
// (or a path part) missing, 5 permission, 8 out of memory, 11 not executable;
// 0 = started.
struct StartResult {
    int errorCode = 0;
    int exitStatus = -1;      // run-and-wait only; -1 when killed by a signal
    int signal = 0;           // run-and-wait only; the signal that ended it
    bool stopped = false;     // run-and-wait only; a RunWatch asked to stop it
    std::string errorOutput;  // run-and-wait only; the end of what it wrote to stderr
    bool started() const { return errorCode == 0; }
    bool endedCleanly() const { return started() && exitStatus == 0; }
};

// Asked every few milliseconds while runAndWait waits. When it answers true
// the program's whole process group is killed and the wait ends.
class RunWatch {
public:
    virtual ~RunWatch() = default;
    virtual bool shouldStop() = 0;
};

// "WinExec Error: " + the explanation of the code (or the code in decimal).
std::string startErrorText(int code);

// Starts argv[0] (resolved by findProgram) with the rest as arguments and waits
// until it has ended, calling yield.yield() every few milliseconds meanwhile.
// No shell is involved and the child inherits only stdin, stdout and stderr.
// A failed exec is reported here, not as a started program. The program
// leads a process group of its own, so a stop reaches its children too; a
// program that is stopped (by a signal, or by reading the terminal from
// there) is killed, as it would never end.
StartResult runAndWait(const std::vector<std::string>& argv, Yield& yield,
                       const std::filesystem::path& workDir = {});
StartResult runAndWait(const std::vector<std::string>& argv, Yield& yield,
                       const std::filesystem::path& workDir, RunWatch& watch);

// A program started now and waited for later (an archiver started before the
// program can wait for it). Dropped before its wait, its whole process group
// is killed and reaped.
class StartedProgram {
public:
    StartedProgram() = default;
    StartedProgram(StartedProgram&& other) noexcept;
    StartedProgram& operator=(StartedProgram&& other) noexcept;
    ~StartedProgram();

    // 0 while it runs or once it was waited for; else the start code.
    int startError() const { return startError_; }
    // Kills its process group; the wait still reaps it and reports it
    // stopped. Another thread may call it while the wait has not begun.
    void kill();

private:
    friend StartedProgram startProgram(const std::vector<std::string>& argv,
                                       const std::filesystem::path& workDir);
    friend StartResult waitForProgram(StartedProgram& program, Yield& yield, RunWatch& watch);
    void release();

    int pid_ = -1;
    int errorsFd_ = -1; // its stderr
    int startError_ = 2;
    bool killed_ = false;
};

// Starts as runAndWait does, without waiting.
StartedProgram startProgram(const std::vector<std::string>& argv,
                            const std::filesystem::path& workDir = {});

// The wait of runAndWait for a program startProgram started. A program that
// did not start gives its start code back at once.
StartResult waitForProgram(StartedProgram& program, Yield& yield, RunWatch& watch);

// Starts without waiting (viewers, editors); the child is reaped in the background.
StartResult startDetached(const std::vector<std::string>& argv,
                          const std::filesystem::path& workDir = {});

} // namespace tarvelo::platform
