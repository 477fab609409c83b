/*
 * Finds outside programs by DOS-style names and runs them with fork and exec. A start goes through
 * makePlan, which resolves the name and prepares what the child needs, then fork, then execChild
 * in the child. The child reports a failed start over a close-on-exec pipe, and readChildReport
 * takes end-of-file without a report as success. startProgram hands the process group and its
 * stderr pipe to a StartedProgram, which waitForProgram polls to its end; runAndWait is these two
 * in a row, while startDetached keeps no hold on the program. Name lookups share one static
 * directory, so setOwnProgramDirectory has to run before a lookup that relies on it.
 */
#include "platform/process.h"

#include "platform/prompter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvelo::platform {

namespace fs = std::filesystem;

namespace {

// Returned by reference so that setOwnProgramDirectory can write it; while it is empty,
// searchDirectories leaves it out.
fs::path& ownProgramDirectory()
{
    static fs::path dir;
    return dir;
}

// Plain ASCII folding, independent of the locale; bytes outside A-Z, such as those of UTF-8
// letters, pass unchanged.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first, because std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Templates written for DOS name "ARJ.EXE"; the Linux program has no ending.
std::string withoutDosEnding(std::string_view name)
{
    // More than four characters, so something remains after the cut: "ARJ.EXE" gives "ARJ", but a
    // file called just ".exe" keeps its name.
    if (name.size() > 4) {
        const auto ending = name.substr(name.size() - 4);
        if (equalsNoCase(ending, ".exe") || equalsNoCase(ending, ".com"))
            return std::string(name.substr(0, name.size() - 4));
    }
    return std::string(name);
}

// stat follows links, so a link to a program counts. The regular-file test is needed because
// directories usually carry the execute bit too.
bool isExecutableFile(const fs::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Makes the path independent of later directory changes. execChild changes to the work directory
// before exec, so a relative program path would be looked up in the wrong place. If the current
// directory cannot be read, the path comes back as given.
fs::path absoluteOf(const fs::path& path)
{
    std::error_code ec;
    auto abs = fs::absolute(path, ec);
    return ec ? path : abs.lexically_normal();
}

// Exact spelling first, then any spelling (the smallest bytewise, so the
// choice does not depend on directory order).
std::optional<fs::path> findExecutableIn(const fs::path& dir, std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    const fs::path exact = dir / std::string(name);
    if (isExecutableFile(exact))
        return absoluteOf(exact);

    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return std::nullopt;
    std::optional<std::string> best;
    for (const fs::directory_entry& entry : it) {
        const std::string entryName = entry.path().filename().string();
        // Skips other names and those that cannot improve on the current best. Asked for "arj"
        // with "Arj" and "ARJ" present, the result is "ARJ", since 'R' sorts before 'r' bytewise.
        if (!equalsNoCase(entryName, name) || (best && *best <= entryName))
            continue;
        // Tested before the name becomes best, so a non-executable file with a smaller name does
        // not hide a usable one.
        if (isExecutableFile(entry.path()))
            best = entryName;
    }
    if (!best)
        return std::nullopt;
    return absoluteOf(dir / *best);
}

// Tries the name as given, then without its DOS ending. Both tries happen in one directory before
// findProgram goes to the next, so "arj" in an earlier directory wins over "ARJ.EXE" in a later
// one.
std::optional<fs::path> findInDirectory(const fs::path& dir, std::string_view name)
{
    if (auto found = findExecutableIn(dir, name))
        return found;
    const std::string bare = withoutDosEnding(name);
    if (bare != name)
        return findExecutableIn(dir, bare);
    return std::nullopt;
}

// Builds the search order: the program's own directory first, then the absolute PATH entries in
// their order.
std::vector<fs::path> searchDirectories()
{
    std::vector<fs::path> dirs;
    if (!ownProgramDirectory().empty())
        dirs.push_back(ownProgramDirectory());
    const char* pathVar = std::getenv("PATH");
    std::string_view rest = pathVar ? pathVar : "";
    std::size_t start = 0;
    // The test is <= so that the empty piece after a trailing colon is handled like the others.
    // For "/usr/bin:" the pieces start at 0 and 9, the second is empty and is dropped, and start
    // becomes 10, which ends the loop.
    while (start <= rest.size()) {
        const std::size_t colon = std::min(rest.find(':', start), rest.size());
        // empty and relative entries would mean the working folder
        const fs::path entry{std::string(rest.substr(start, colon - start))};
        if (entry.is_absolute())
            dirs.push_back(entry);
        start = colon + 1;
    }
    return dirs;
}

struct TemplateWord {
    std::string text;
    // Has the same length as text. Removed quotes have no entry, so neighbouring characters may
    // have offsets that are not consecutive.
    std::vector<std::size_t> sourcePos; // template offset of each character
};

// Splits at blanks outside quotes and remembers where each kept character came from. The template
// a "b c" gives "a" with offset 0 and "b c" with offsets 3, 4 and 5. A quote left open runs to the
// end of the template.
std::vector<TemplateWord> splitWithPositions(std::string_view templ)
{
    std::vector<TemplateWord> words;
    TemplateWord current;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        const char c = templ[i];
        if (c == '"') {
            // Quotes toggle the state and do not end a word, so x"y z" is the single word "xy z".
            quoted = !quoted;
            inWord = true; // "" on its own is an empty word
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(std::move(current));
            current = {};
            inWord = false;
            continue;
        }
        current.text.push_back(c);
        current.sourcePos.push_back(i);
        inWord = true;
    }
    if (inWord)
        words.push_back(std::move(current));
    return words;
}

// Errors from the child, nearest old start code.
int startCodeForErrno(int err)
{
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EACCES:
    case EPERM:
    case ETXTBSY:
        return 5;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
    case EMFILE:
    case ENFILE:
        return 8;
    default:
        // ENOEXEC, a file the kernel cannot run, ends up here.
        return 11;
    }
}

// Everything the child needs, made before fork: after fork only
// async-signal-safe calls are allowed.
struct ExecPlan {
    std::string program;
    std::vector<std::string> args;
    std::vector<char*> argv;
    std::string workDir;
    int maxFd = 1024;

    // Must run after the last change to args: argv holds pointers into those strings, and changing
    // or copying them would leave the pointers stale. execv needs the closing null pointer.
    void seal()
    {
        argv.clear();
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        struct rlimit lim {};
        // The limit is read here, before fork, for the fallback loop in closeInheritedFds. The cap
        // of 65536 keeps that loop short when the limit is huge.
        if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
            maxFd = static_cast<int>(std::min<rlim_t>(lim.rlim_cur, 65536));
    }
};

enum class ChildStage : int { Exec, WorkDir };

// Sent as raw bytes through the report pipe; both ends are the same program, so the layout agrees.
struct ChildFailure {
    int err = 0;
    ChildStage stage = ChildStage::Exec;
};

int startCodeFor(const ChildFailure& failure)
{
    // A missing work directory gives ENOENT just as a missing program does. The stage tells them
    // apart: 3 for the directory, 2 for the program.
    if (failure.stage == ChildStage::WorkDir && (failure.err == ENOENT || failure.err == ENOTDIR))
        return 3;
    return startCodeForErrno(failure.err);
}

// Leaves with _exit, so the exit handlers and stdio buffers copied from the parent are not run or
// flushed a second time in the child.
[[noreturn]] void writeFailureAndExit(int reportFd, int err, ChildStage stage = ChildStage::Exec)
{
    const ChildFailure failure{err, stage};
    [[maybe_unused]] auto n = ::write(reportFd, &failure, sizeof failure);
    ::_exit(127);
}

// Closes descriptors from 3 upwards except the report pipe, so the new program cannot hold the
// caller's files or pipes open. keepFd must be at least 3.
void closeInheritedFds(int keepFd, int maxFd)
{
#ifdef SYS_close_range
    // Two ranges leave a gap at keepFd: with 5, first 3 to 4, then 6 upwards. With 3 the lower
    // range would run from 3 to 2, which the kernel rejects, so it is skipped.
    const bool below = keepFd == 3 ||
        ::syscall(SYS_close_range, 3u, static_cast<unsigned>(keepFd - 1), 0u) == 0;
    if (below && ::syscall(SYS_close_range, static_cast<unsigned>(keepFd + 1), ~0u, 0u) == 0)
        return;
#endif
    // Reached when the system call is unknown or fails; closing a descriptor that is already
    // closed does no harm here.
    for (int fd = 3; fd < maxFd; ++fd)
        if (fd != keepFd)
            ::close(fd);
}

// Runs in the child; never returns.
[[noreturn]] void execChild(const ExecPlan& plan, int reportFd, int errFd = -1)
{
    // The signal mask survives exec, so signals blocked in the calling thread would stay blocked
    // in the new program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // an ignored SIGPIPE would survive exec and confuse archivers writing to pipes
    ::signal(SIGPIPE, SIG_DFL);
    // Has to come before stderr is redirected: the report pipe may itself be descriptor 2, which
    // dup2 would replace. The duplicate is close-on-exec again, as the parent depends on the pipe
    // closing at exec.
    if (reportFd < 3) {
        // keep the report pipe out of the range that is closed below
        const int moved = ::fcntl(reportFd, F_DUPFD_CLOEXEC, 3);
        if (moved < 0)
            ::_exit(127);
        reportFd = moved;
    }
    // stderr into the caller's pipe, so a failure can be told in the
    // archiver's own words
    if (errFd >= 0) {
        // dup2 onto the same number changes nothing and would leave close-on-exec set, so the flag
        // is cleared by hand.
        if (errFd == 2)
            ::fcntl(2, F_SETFD, 0);
        else if (::dup2(errFd, 2) < 0)
            ::_exit(127);
    }
    // After the redirection, because this also closes the original errFd when it is 3 or higher.
    closeInheritedFds(reportFd, plan.maxFd);
    // An archiver that stops to ask ("overwrite?") must not wait for a
    // terminal nobody watches: it reads end-of-file instead.
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull >= 0) {
        ::dup2(devNull, 0);
        ::close(devNull);
    }
    if (!plan.workDir.empty() && ::chdir(plan.workDir.c_str()) != 0)
        writeFailureAndExit(reportFd, errno, ChildStage::WorkDir);
    // execv, not execvp: an ENOEXEC file must fail, not be handed to /bin/sh
    ::execv(plan.program.c_str(), plan.argv.data());
    // Reached only when execv has failed, since a successful exec does not return.
    writeFailureAndExit(reportFd, errno);
}

// Reads the child's report until the pipe closes at exec: 0 = started,
// else the start code.
int readChildReport(int readFd)
{
    ChildFailure failure{};
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&failure);
    while (got < sizeof failure) {
        const ssize_t n = ::read(readFd, bytes + got, sizeof failure - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got == sizeof failure ? startCodeFor(failure) : 0;
}

// Gives the raw wait status, to be read with WIFEXITED and the like, or -1 when there is no such
// child to wait for.
int waitBlocking(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// Owns both ends of a pipe and closes what is left on destruction. Both ends are close-on-exec, so
// a running program does not keep them unless execChild duplicates one onto stderr.
class Pipe {
public:
    Pipe()
    {
        if (::pipe2(fds_.data(), O_CLOEXEC) != 0)
            error_ = errno;
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int error() const { return error_; }
    int readFd() const { return fds_[0]; }
    int writeFd() const { return fds_[1]; }
    void closeRead() { closeFd(fds_[0]); }
    // Passes ownership to the caller; the stored -1 keeps the destructor from closing the
    // descriptor.
    int releaseRead() { return std::exchange(fds_[0], -1); }
    void closeWrite() { closeFd(fds_[1]); }

private:
    static void closeFd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        // Marks the end as closed, so a later close or the destructor cannot hit a descriptor
        // number that has been reused.
        fd = -1;
    }
    std::array<int, 2> fds_{-1, -1};
    int error_ = 0;
};

// Resolves the program; 0 or a start code.
int makePlan(const std::vector<std::string>& argv, const fs::path& workDir, ExecPlan& plan)
{
    if (argv.empty())
        return 2;
    const auto program = findProgram(argv[0]);
    if (!program)
        return 2;
    plan.program = program->string();
    plan.args = argv;
    // the resolved path, so a program that finds its files through argv[0] works
    plan.args[0] = plan.program;
    plan.workDir = workDir.string();
    plan.seal();
    return 0;
}

StartResult failedStart(int code)
{
    StartResult result;
    result.errorCode = code;
    return result;
}

// ms must stay below 1000, as the nanosecond field may not reach a full second; 10 gives 10000000.
// An interrupted sleep goes on with the remaining time that nanosleep stored in ts.
void sleepMilliseconds(long ms)
{
    timespec ts{0, ms * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

} // namespace

// A plain Yield fails the cast and counts as not cancelled.
bool cancelRequested(Yield& yield)
{
    auto* cancellable = dynamic_cast<CancellableYield*>(&yield);
    return cancellable && cancellable->cancelRequested();
}

// With a plain Yield the pointer is null and both notices are skipped. The yield must outlive the
// guard, whose destructor calls it.
RunningProgram::RunningProgram(Yield& yield, std::string_view name)
    : yield_(dynamic_cast<CancellableYield*>(&yield))
{
    if (yield_)
        yield_->programStarted(name);
}

RunningProgram::~RunningProgram()
{
    if (yield_)
        yield_->programEnded();
}

void setOwnProgramDirectory(const fs::path& dir)
{
    // Made absolute when set, so later changes of the working directory do not move it. An empty
    // path stays empty and switches this directory off.
    ownProgramDirectory() = dir.empty() ? fs::path{} : absoluteOf(dir);
}

fs::path runningProgramDirectory()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path{} : self.parent_path();
}

std::optional<fs::path> findProgram(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    // A name with a slash is looked up in its own directory alone, with no search of PATH. "./arj"
    // becomes directory "." and leaf "arj"; "bin/" has no leaf and finds nothing.
    if (name.find('/') != std::string_view::npos) {
        const fs::path path{std::string(name)};
        const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path("/");
        const std::string leaf = path.filename().string();
        if (leaf.empty())
            return std::nullopt;
        return findInDirectory(dir, leaf);
    }
    for (const fs::path& dir : searchDirectories())
        if (auto found = findInDirectory(dir, name))
            return found;
    return std::nullopt;
}

std::vector<std::string> splitCommandWords(std::string_view templ)
{
    std::vector<std::string> words;
    for (TemplateWord& word : splitWithPositions(templ))
        words.push_back(std::move(word.text));
    return words;
}

std::vector<std::string> fillCommandTemplate(std::string_view templ, std::string_view file,
                                             std::string_view dir)
{
    // Positions are taken in the template itself, so a "%d" inside the file
    // text is never mistaken for the placeholder.
    std::size_t filePos = templ.find("%f");
    // npos can match no character offset, so the placeholder stays as literal text; a later "%f"
    // is not filled either.
    if (filePos == 0)
        filePos = std::string_view::npos; // kept, as the old builder did
    const std::size_t dirPos = templ.find("%d");

    std::vector<std::string> filled;
    // For arj x %f %d the placeholders are at 6 and 9. With file "A B.ARJ" and directory "/in" the
    // result is four words, the third being "A B.ARJ": splitting came first, so the inserted blank
    // does not divide it.
    for (const TemplateWord& word : splitWithPositions(templ)) {
        std::string text;
        bool substituted = false;
        for (std::size_t i = 0; i < word.text.size(); ++i) {
            const std::size_t at = word.sourcePos[i];
            if (at == filePos || at == dirPos) {
                text += at == filePos ? file : dir;
                substituted = true;
                ++i; // the letter after '%'
                continue;
            }
            text.push_back(word.text[i]);
        }
        // a bare placeholder filled with nothing left no word on the old command line
        if (substituted && text.empty() && word.text.size() == 2)
            continue;
        filled.push_back(std::move(text));
    }
    return filled;
}

std::string startErrorText(int code)
{
    static constexpr std::array<std::pair<int, const char*>, 16> explanations{{
        {0, "Out of memory"},
        {2, "File not found."},
        {3, "Path not found."},
        {5, "Sharing or network-protection error."},
        {6, "Library required separate data segments for each task."},
        {8, "Insufficient memory."},
        {10, "Incorrect windows version."},
        {11, "Executable file was invalid."},
        {12, "Application was designed for a different operating system."},
        {13, "Application was designed for MS-DOS 4.0."},
        {14, "Type of executable file was unknown."},
        {15, "Attempt was made to load a real-mode application (developed for an earlier "
             "version of Windows)."},
        {16, "Attempt was made to load a second instance of an executable file containing "
             "multiple data segments that were not marked read-only."},
        {19, "Attempt was made to load a compressed executable file. The file must be "
             "decompressed before it can be loaded."},
        {20, "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run "
             "this application was corrupt."},
        {21, "Application requires Microsoft Windows 32-bit extensions."},
    }};
    std::string text = "WinExec Error: ";
    // Code 2 gives "WinExec Error: File not found.", while 7 has no entry and gives "WinExec
    // Error: 7".
    for (const auto& [number, explanation] : explanations)
        if (number == code)
            return text + explanation;
    return text + std::to_string(code);
}

StartResult runAndWait(const std::vector<std::string>& argv, Yield& yield,
                       const fs::path& workDir)
{
    struct NeverStop final : RunWatch {
        bool shouldStop() override { return false; }
    } never;
    return runAndWait(argv, yield, workDir, never);
}

StartResult runAndWait(const std::vector<std::string>& argv, Yield& yield,
                       const fs::path& workDir, RunWatch& watch)
{
    // A failed start needs no check here: waitForProgram turns the stored code into the result.
    StartedProgram program = startProgram(argv, workDir);
    return waitForProgram(program, yield, watch);
}

// The source is left with no process, no descriptor and start code 2, so its destructor does
// nothing and a wait on it returns at once.
StartedProgram::StartedProgram(StartedProgram&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), errorsFd_(std::exchange(other.errorsFd_, -1)),
      startError_(std::exchange(other.startError_, 2)), killed_(other.killed_)
{
}

StartedProgram& StartedProgram::operator=(StartedProgram&& other) noexcept
{
    if (this != &other) {
        // A program still held here is killed and reaped before the new one is taken over. The
        // self-assignment test above keeps an object from killing its own program.
        release();
        pid_ = std::exchange(other.pid_, -1);
        errorsFd_ = std::exchange(other.errorsFd_, -1);
        startError_ = std::exchange(other.startError_, 2);
        killed_ = other.killed_;
    }
    return *this;
}

StartedProgram::~StartedProgram()
{
    release();
}

void StartedProgram::kill()
{
    // Without this test a pid_ of -1 would be negated to 1 and address process 1. pid_ stays set
    // afterwards, because the process still has to be reaped.
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        killed_ = true;
    }
}

// Kills before waiting, so the wait cannot last as long as the program would. The fields are
// reset, which makes a second call harmless.
void StartedProgram::release()
{
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        waitBlocking(pid_);
        pid_ = -1;
    }
    if (errorsFd_ >= 0) {
        ::close(errorsFd_);
        errorsFd_ = -1;
    }
}

// Returns after exec has succeeded or failed, not right after fork, so startError is final by
// then.
StartedProgram startProgram(const std::vector<std::string>& argv, const fs::path& workDir)
{
    StartedProgram program;
    ExecPlan plan;
    if (const int code = makePlan(argv, workDir, plan)) {
        program.startError_ = code;
        return program;
    }
    Pipe report;
    Pipe errors;
    if (report.error() || errors.error()) {
        program.startError_ = startCodeForErrno(report.error() ? report.error() : errors.error());
        return program;
    }
    ::fcntl(errors.readFd(), F_SETFL, ::fcntl(errors.readFd(), F_GETFL) | O_NONBLOCK);

    const pid_t pid = ::fork();
    if (pid < 0) {
        program.startError_ = startCodeForErrno(errno);
        return program;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::close(report.readFd());
        execChild(plan, report.writeFd(), errors.writeFd());
    }
    // Both sides set the group, so a stop right after fork cannot miss it.
    ::setpgid(pid, pid);
    // The parent's copies must go before the read below: while one is open, the report pipe cannot
    // reach end-of-file.
    report.closeWrite();
    errors.closeWrite();
    if (const int code = readChildReport(report.readFd())) {
        // The child has exited without becoming the program; this reaps it so that no zombie
        // stays.
        waitBlocking(pid);
        program.startError_ = code;
        return program;
    }
    program.pid_ = pid;
    // Taken out of the Pipe, whose destructor would otherwise close it on return.
    program.errorsFd_ = errors.releaseRead();
    program.startError_ = 0;
    return program;
}

// Each round checks the process without blocking, empties its stderr, yields and sleeps 10 ms. The
// watch is asked only while the program still runs, so one that has already ended is not reported
// as stopped.
StartResult waitForProgram(StartedProgram& program, Yield& yield, RunWatch& watch)
{
    if (program.startError_ != 0)
        return failedStart(program.startError_);
    const pid_t pid = program.pid_;
    const int errorsFd = program.errorsFd_;
    std::string errorOutput;
    // Keeps the last few kilobytes; a chatty program never blocks on a full pipe.
    const auto drainErrors = [&] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = errorsFd < 0 ? 0 : ::read(errorsFd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            errorOutput.append(buffer, static_cast<std::size_t>(n));
            constexpr std::size_t kKept = 4096;
            // Trims only above 8192 bytes, so not every read moves the text. With 8000 bytes held
            // and 4096 more read, the first 8000 go and 4096 remain; the final text can thus be up
            // to 8192 bytes long.
            if (errorOutput.size() > 2 * kKept)
                errorOutput.erase(0, errorOutput.size() - kKept);
        }
    };

    StartResult result;
    result.stopped = program.killed_;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
        // A stopped program never ends by itself; in its own process group
        // that is what reading the terminal does to it.
        const bool stuck = done == pid && WIFSTOPPED(status);
        if ((done == 0 && watch.shouldStop()) || stuck) {
            ::kill(-pid, SIGKILL);
            // A stuck program is killed without setting stopped, since no one asked for it; an
            // earlier kill() still counts.
            result.stopped = result.stopped || !stuck;
            status = waitBlocking(pid);
            done = status < 0 ? -1 : pid;
        }
        // Runs after the process check and before the loop is left, so what the program wrote just
        // before its end is still collected.
        drainErrors();
        if (done == pid) {
            // An exit code of 3 gives exitStatus 3 and signal 0; a killed program gives exitStatus
            // -1 and signal 9.
            result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            break;
        }
        if (done < 0 && errno != EINTR)
            break; // reaped elsewhere (SIGCHLD ignored): it has ended all the same
        if (done < 0)
            continue;
        yield.yield();
        sleepMilliseconds(10);
    }
    // Reaped: nothing is left to kill when the object goes.
    program.pid_ = -1;
    // With pid_ at -1 this only closes the stderr pipe.
    program.release();
    result.errorOutput = std::move(errorOutput);
    return result;
}

StartResult startDetached(const std::vector<std::string>& argv, const fs::path& workDir)
{
    ExecPlan plan;
    if (const int code = makePlan(argv, workDir, plan))
        return failedStart(code);
    Pipe report;
    if (report.error())
        return failedStart(startCodeForErrno(report.error()));

    // Double fork: the middle process exits at once and is reaped here, the
    // program itself becomes init's child, so no zombie is ever left behind.
    const pid_t middle = ::fork();
    if (middle < 0)
        return failedStart(startCodeForErrno(errno));
    if (middle == 0) {
        ::close(report.readFd());
        const pid_t grandchild = ::fork();
        // The middle process reports a failed second fork through the same pipe, so the caller
        // handles it like a failed exec.
        if (grandchild < 0)
            writeFailureAndExit(report.writeFd(), errno);
        if (grandchild == 0) {
            ::setsid(); // not stopped by a Ctrl-C meant for this program's terminal
            // No error pipe is passed, so the program keeps the stderr it inherited.
            execChild(plan, report.writeFd());
        }
        ::_exit(0);
    }
    report.closeWrite();
    waitBlocking(middle);
    // The grandchild holds the write end until its exec, so this read waits for the outcome even
    // though the middle process has gone.
    if (const int code = readChildReport(report.readFd()))
        return failedStart(code);
    // errorCode 0 says it started; exitStatus stays -1 because nobody waits for its end.
    return {};
}

} // namespace tarvelo::platform
