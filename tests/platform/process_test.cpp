/*
 * Runs real child processes, mostly small shell scripts written on the spot, to check how a
 * command template becomes a list of arguments, how its program is found, and how it is started,
 * waited for and stopped. Many scripts leave their evidence in files under the fixture's
 * directory, which the tests read back once the program has ended or a deadline has passed. The
 * tests change the current directory, PATH and the own program directory, which belong to the
 * whole process; TearDown resets them, so these tests cannot share a process at the same time.
 */
#include "platform/process.h"
#include "platform/prompter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvelo::platform {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

struct SplitCase {
    const char* name;
    const char* templ;
    Words words;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the row's name in its
// messages instead of a dump of the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitCommandWordsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandWordsTest, SplitsAtBlanksOutsideQuotes)
{
    EXPECT_EQ(splitCommandWords(GetParam().templ), GetParam().words);
}

// Quotes only switch the splitting at blanks off and on; they do not begin or end a word by
// themselves. So a"b c"d is the single word ab cd, while a lone pair of quotes gives an empty word
// where a run of blanks gives none. A quote left open takes the rest of the text, blanks included.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandWordsTest,
    ::testing::Values(
        SplitCase{"Empty", "", {}},
        SplitCase{"OnlyBlanks", "  \t ", {}},
        SplitCase{"RunsOfBlanksAndTabs", "  pkunzip\t -o  %f  ", {"pkunzip", "-o", "%f"}},
        SplitCase{"QuotesGroupBlanks", "arj x \"my packet.arj\" d", {"arj", "x", "my packet.arj", "d"}},
        SplitCase{"EmptyQuotesAreAWord", "a \"\" b", {"a", "", "b"}},
        SplitCase{"QuotedPartsJoinTheirWord", "a\"b c\"d e", {"ab cd", "e"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "a \"b  c", {"a", "b  c"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FillCase {
    const char* name;
    const char* templ;
    const char* file;
    const char* dir;
    Words words;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillCommandTemplateTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillCommandTemplateTest, FillsFirstPlaceholdersInsideWords)
{
    const FillCase& c = GetParam();
    EXPECT_EQ(fillCommandTemplate(c.templ, c.file, c.dir), c.words);
}

// A %f at the very start of the template is left as it stands: "%f x %d" gives %f, x and /t.
// Filled text is not searched again, so the %d inside /m/10%done survives and the directory goes
// to the template's own %d. Blanks and quotes in a path do not split it. A word that filling
// leaves empty is dropped, unlike the quoted empty word that plain splitting keeps.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillCommandTemplateTest,
    ::testing::Values(
        FillCase{"DefaultTemplate", "Tquz.Exe %f %d -o", "/m/A.SU1", "/t/TQ1", {"Tquz.Exe", "/m/A.SU1", "/t/TQ1", "-o"}},
        FillCase{"NoPlaceholdersRunUnchanged", "arc  x  all", "/m/p", "/t", {"arc", "x", "all"}},
        FillCase{"FileAtPositionZeroIsKept", "%f x %d", "/m/p", "/t", {"%f", "x", "/t"}},
        FillCase{"OnlyFirstDirIsFilled", "z %f %d %d", "/m/p", "/t", {"z", "/m/p", "/t", "%d"}},
        FillCase{"OnlyFirstFileIsFilled", "z %f %f", "/m/p", "/t", {"z", "/m/p", "%f"}},
        FillCase{"InsideAWord", "arj x -ht%d %f", "/m/p", "/t/", {"arj", "x", "-ht/t/", "/m/p"}},
        FillCase{"InsideQuotes", "z \"-o %d\" %f", "/m/p", "/t", {"z", "-o /t", "/m/p"}},
        FillCase{"PathWithBlanksQuotesAndSemicolonStaysOneWord", "z %f %d",
                 "/m/a b; touch X \"q\".SU1", "/t/x y", {"z", "/m/a b; touch X \"q\".SU1", "/t/x y"}},
        FillCase{"PercentDInsideTheFileIsNotAPlaceholder", "z %f %d", "/m/10%done", "/t", {"z", "/m/10%done", "/t"}},
        FillCase{"EmptyFillLeavesNoWord", "z %f %d -o", "", "/t", {"z", "/t", "-o"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartErrorTextTest, ExplainsKnownCodesAndNumbersTheRest)
{
    EXPECT_EQ(startErrorText(2), "WinExec Error: File not found.");
    EXPECT_EQ(startErrorText(0), "WinExec Error: Out of memory");
    EXPECT_EQ(startErrorText(11), "WinExec Error: Executable file was invalid.");
    EXPECT_EQ(startErrorText(21), "WinExec Error: Application requires Microsoft Windows 32-bit extensions.");
    EXPECT_EQ(startErrorText(7), "WinExec Error: 7");
    EXPECT_EQ(startErrorText(31), "WinExec Error: 31");
}

// Lets a test tell that the wait handed control back at least once or, after a failed start, not
// at all.
class CountingYield final : public Yield {
public:
    void yield() override { ++calls; }
    int calls = 0;
};

// A file that cannot be opened gives empty text rather than an error, which lets a test poll for a
// record that is not there yet.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A temporary directory, the current directory and PATH restored afterwards.
class ProcessFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "proctestXXXXXX").string();
        // mkdtemp puts the final name in place of the six X characters, so it needs the writable
        // buffer of templ, and root_ can only be set after the call.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        root_ = templ;
        savedCwd_ = fs::current_path();
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
    }

    void TearDown() override
    {
        // The working directory is left before the tree is deleted, since a test may have moved
        // into a folder below root_, and a process whose working directory is gone can no longer
        // ask for its path.
        fs::current_path(savedCwd_);
        ::setenv("PATH", savedPath_.c_str(), 1);
        setOwnProgramDirectory({});
        std::error_code ec;
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        fs::remove_all(root_, ec);
    }

    fs::path makeDir(const std::string& name)
    {
        fs::create_directories(root_ / name);
        return root_ / name;
    }

    fs::path writeFile(const fs::path& path, const std::string& text, bool executable)
    {
        // The unnamed stream is destroyed at the end of this statement, which closes the file.
        // Linux refuses to execute a file that is still open for writing, so a stream that lived
        // on would spoil the start.
        std::ofstream(path, std::ios::binary) << text;
        ::chmod(path.c_str(), executable ? 0755 : 0644);
        return path;
    }

    // Writes its working directory, argument count and arguments, one a line.
    fs::path writeRecorder(const fs::path& path)
    {
        // The record's path stands between single quotes in the script, so it must not contain
        // one. The count leaves out the script's own name, and printf is used because echo might
        // take an argument such as -n for an option.
        return writeFile(path,
                         "#!/bin/sh\n"
                         "{ pwd; echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                             record().string() + "'\n",
                         true);
    }

    fs::path record() const { return root_ / "record.txt"; }

    fs::path root_;
    fs::path savedCwd_;
    std::string savedPath_;
};

using FindProgramTest = ProcessFixture;

TEST_F(FindProgramTest, FindsOnPathIgnoringCaseAndDosEnding)
{
    const fs::path bin = makeDir("bin");
    const fs::path tquz = writeFile(bin / "tquz", "#!/bin/sh\n", true);
    ::setenv("PATH", ("/nonexistent::" + bin.string()).c_str(), 1);

    // The endings .Exe and .com are dropped and case is ignored, and the result has the spelling
    // on disk. The ending .zip is not dropped, so tquz.zip finds nothing. The missing folder and
    // the empty entry at the front of PATH do not end the search.
    EXPECT_EQ(findProgram("Tquz.Exe"), tquz);
    EXPECT_EQ(findProgram("TQUZ"), tquz);
    EXPECT_EQ(findProgram("tquz.com"), tquz);
    EXPECT_EQ(findProgram("tquz.zip"), std::nullopt);
    EXPECT_EQ(findProgram(""), std::nullopt);
}

TEST_F(FindProgramTest, FindsInOwnDirectoryAsAbsolutePaths)
{
    const fs::path own = makeDir("own");
    const fs::path mm = writeFile(own / "MmView", "#!/bin/sh\n", true);
    ::setenv("PATH", "/nonexistent", 1);
    setOwnProgramDirectory(own);

    EXPECT_EQ(findProgram("mmview"), mm);
    // An absolute path gets the same treatment of case and ending in its last part: MMVIEW.exe
    // leads to MmView.
    EXPECT_EQ(findProgram((own / "MMVIEW.exe").string()), mm);
}

// The working folder is the mail folder: a downloaded file named like the
// archiver must never run in its place.
TEST_F(FindProgramTest, NeverTakesAProgramFromTheWorkingFolder)
{
    const fs::path mail = makeDir("mail");
    const fs::path bin = makeDir("bin");
    writeFile(mail / "TQUZ", "#!/bin/sh\n", true);
    writeFile(mail / "onlyhere", "#!/bin/sh\n", true);
    const fs::path tquz = writeFile(bin / "tquz", "#!/bin/sh\n", true);
    fs::current_path(mail);

    // an empty or relative PATH entry would name the working folder again
    for (const std::string& path : {":" + bin.string(), ".:" + bin.string(), bin.string() + ":"}) {
        SCOPED_TRACE(path);
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(findProgram("Tquz.Exe"), tquz);
        // onlyhere exists in the mail folder alone, so finding it would prove that the working
        // folder was searched. The check on tquz cannot show this for the third PATH, where bin
        // comes first anyway.
        EXPECT_EQ(findProgram("onlyhere"), std::nullopt);
    }
    setOwnProgramDirectory(mail.parent_path() / "bin");
    EXPECT_EQ(findProgram("tquz"), tquz);
}

TEST_F(FindProgramTest, AnExplicitPathIsUsedAsGiven)
{
    const fs::path work = makeDir("work");
    const fs::path arc = writeFile(makeDir("work/bin") / "arcx", "#!/bin/sh\n", true);
    const fs::path here = writeFile(work / "arj", "#!/bin/sh\n", true);
    ::setenv("PATH", "/nonexistent", 1);
    fs::current_path(work);

    // The slash makes this a path, taken from the working folder and answered in absolute form.
    // The bare arj at the end has none and is not found, although the file lies in that same
    // folder.
    EXPECT_EQ(findProgram("./arj"), here);
    EXPECT_EQ(findProgram("bin/ARCX.EXE"), arc);
    EXPECT_EQ(findProgram(arc.string()), arc);
    EXPECT_EQ(findProgram("arj"), std::nullopt);
}

TEST_F(FindProgramTest, SkipsFilesThatAreNotExecutableAndDirectories)
{
    const fs::path first = makeDir("first");
    const fs::path second = makeDir("second");
    writeFile(first / "unarj", "#!/bin/sh\n", false);
    fs::create_directory(first / "lha");
    const fs::path unarj = writeFile(second / "UNARJ", "#!/bin/sh\n", true);
    ::setenv("PATH", (first.string() + ":" + second.string()).c_str(), 1);

    // The unarj in the first folder lacks the execute bit, so the search goes on and takes the one
    // in the second. A directory named lha is no program, and the file without the bit is refused
    // even when its full path is given.
    EXPECT_EQ(findProgram("unarj"), unarj);
    EXPECT_EQ(findProgram("lha"), std::nullopt);
    EXPECT_EQ(findProgram((first / "unarj").string()), std::nullopt);
}

using RunProgramTest = ProcessFixture;

TEST_F(RunProgramTest, HostilePathStaysOneArgumentAndRunsNothingElse)
{
    const fs::path bin = makeDir("bin");
    const fs::path work = makeDir("work");
    writeRecorder(bin / "rec");
    ::setenv("PATH", bin.string().c_str(), 1);
    // A shell would act on the semicolon and on the $(...) and leave PWNED or PWNED2 in the
    // working directory, so the absence of both shows that no shell has read the name.
    const std::string packet = (root_ / "my mail; touch PWNED \"x\" $(touch PWNED2).SU1").string();

    NoYield yield;
    const StartResult result =
        runAndWait(fillCommandTemplate("REC.EXE -x %f %d", packet, "dir with blanks"), yield, work);

    ASSERT_TRUE(result.started()) << result.errorCode;
    EXPECT_EQ(result.exitStatus, 0);
    // The count of 3 stands for -x, the packet path and the directory, each still one argument
    // with its blanks. The first line shows that the child ran in work.
    EXPECT_EQ(readAll(record()), work.string() + "\n3\n-x\n" + packet + "\ndir with blanks\n");
    EXPECT_FALSE(fs::exists(work / "PWNED"));
    EXPECT_FALSE(fs::exists(work / "PWNED2"));
}

TEST_F(RunProgramTest, ExplicitlyRelativeProgramRunsInAnotherWorkDir)
{
    const fs::path here = makeDir("here");
    const fs::path work = makeDir("work");
    writeRecorder(here / "rec");
    ::setenv("PATH", "/nonexistent", 1);
    fs::current_path(here);

    NoYield yield;
    // A bare name is not looked for in the current folder, hence code 2. The path ./rec counts
    // from the caller's folder and has to be resolved before the child moves to work, where no rec
    // exists.
    EXPECT_EQ(runAndWait({"rec", "a"}, yield, work).errorCode, 2);
    const StartResult result = runAndWait({"./rec", "a"}, yield, work);

    ASSERT_TRUE(result.started()) << result.errorCode;
    EXPECT_EQ(readAll(record()), work.string() + "\n1\na\n");
}

TEST_F(RunProgramTest, WaitsForTheEndYieldingAndReportsExitStatus)
{
    const fs::path script = writeFile(root_ / "slow", "#!/bin/sh\nsleep 0.2\necho done > '" +
                                                         record().string() + "'\nexit 3\n",
                                      true);
    CountingYield yield;
    const auto before = std::chrono::steady_clock::now();
    const StartResult result = runAndWait({script.string()}, yield);
    const auto elapsed = std::chrono::steady_clock::now() - before;

    ASSERT_TRUE(result.started()) << result.errorCode;
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_GE(yield.calls, 1);
    // The script sleeps for 0.2 seconds, so a shorter run would mean that the wait came back
    // early. Status 3 and the text in the record come from the lines after the sleep.
    EXPECT_GE(elapsed, std::chrono::milliseconds(200));
    EXPECT_EQ(readAll(record()), "done\n");
}

TEST_F(RunProgramTest, ProgramThatAsksAQuestionReadsEndOfInput)
{
    // readlink shows what stdin is, whatever the test runner's own stdin was
    const fs::path script = writeFile(
        root_ / "asks", "#!/bin/sh\nreadlink /proc/$$/fd/0 > '" + record().string() + "'\n", true);
    NoYield yield;
    ASSERT_TRUE(runAndWait({script.string()}, yield).started());
    EXPECT_EQ(readAll(record()), "/dev/null\n");
}

TEST_F(RunProgramTest, KilledProgramReportsMinusOneAndTheSignal)
{
    const fs::path script = writeFile(root_ / "suicide", "#!/bin/sh\nkill -9 $$\n", true);
    NoYield yield;
    const StartResult result = runAndWait({script.string()}, yield);
    ASSERT_TRUE(result.started());
    // A program ended by a signal has no exit status, so -1 takes its place and signal holds the
    // number. stopped stays false because the script killed itself and the caller did not ask for
    // it.
    EXPECT_EQ(result.exitStatus, -1);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_FALSE(result.stopped);
}

TEST_F(RunProgramTest, StoppedProgramIsKilledInsteadOfWaitedForever)
{
    const fs::path script = writeFile(root_ / "stops", "#!/bin/sh\nkill -STOP $$\nexit 0\n", true);
    NoYield yield;
    const StartResult result = runAndWait({script.string()}, yield);
    ASSERT_TRUE(result.started());
    // A process that has stopped itself does not reach its exit unless someone continues it, so
    // the wait ends it with SIGKILL. stopped means a stop asked for by the caller, not SIGSTOP,
    // and stays false here.
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_FALSE(result.stopped);
}

// Reads the first three fields of the process's stat file under /proc: the number, the name in
// parentheses and the state letter. Reading breaks at blanks, so this holds for programs whose
// name is a single word, such as sleep; with a blank in the name, state would receive a piece of
// it. If the file is missing, the reading fails and the process counts as gone.
bool processIsGone(pid_t pid)
{
    // a killed child of a container's init may linger as a zombie
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, comm, state;
    return !(stat >> pidText >> comm >> state) || state == "Z";
}

// The watch stops the program and whatever it started: an archiver that
// hands the work to a child must not keep writing after the stop.
TEST_F(RunProgramTest, WatchStopsTheProgramAndItsChildren)
{
    const fs::path pidFile = root_ / "child.pid";
    // $! is the number of the sleep in the background, and wait keeps the script alive beside it,
    // so two processes exist when the stop comes.
    const fs::path script = writeFile(
        root_ / "forks",
        "#!/bin/sh\nsleep 60 &\necho $! > '" + pidFile.string() + "'\nwait\n", true);
    struct StopWhenStarted final : RunWatch {
        fs::path pidFile;
        int asked = 0;
        bool shouldStop() override
        {
            ++asked;
            // The shell creates the file empty before echo fills it, so only a size above 0 proves
            // that the number is there. The test for existence comes first because file_size
            // throws on a missing file.
            return fs::exists(pidFile) && fs::file_size(pidFile) > 0;
        }
    } watch;
    watch.pidFile = pidFile;
    CountingYield yield;

    const auto before = std::chrono::steady_clock::now();
    const StartResult result = runAndWait({script.string()}, yield, {}, watch);
    const auto elapsed = std::chrono::steady_clock::now() - before;

    ASSERT_TRUE(result.started());
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_GE(watch.asked, 1);
    // 30 seconds lie well below the 60 of the sleep, so a wait that lasted to the script's natural
    // end would fail here.
    EXPECT_LT(elapsed, std::chrono::seconds(30));
    const pid_t child = std::stoi(readAll(pidFile));
    // The sleep is a child of the script and not of this process, so waitpid cannot wait for it.
    // Its end is polled for instead, for up to five seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!processIsGone(child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(processIsGone(child));
}

// A program started ahead of its wait: dropped unwaited (the program ends
// first), it goes with its children; stopped before the wait, the wait
// reports it stopped; one that never started answers its code at the wait.
TEST_F(RunProgramTest, ProgramStartedAheadOfItsWait)
{
    const fs::path pidFile = root_ / "child.pid";
    const fs::path script = writeFile(
        root_ / "forks",
        "#!/bin/sh\nsleep 60 &\necho $! > '" + pidFile.string() + "'\nwait\n", true);
    // std::stoi throws on empty text, so a script that never writes its number ends the test after
    // ten seconds instead of passing on a false process number.
    const auto waitForPidFile = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(fs::exists(pidFile) && fs::file_size(pidFile) > 0) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return static_cast<pid_t>(std::stoi(readAll(pidFile)));
    };
    const auto expectGone = [](pid_t pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!processIsGone(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(processIsGone(pid));
    };

    // Declared outside the block because the number is needed after dropped has been destroyed.
    // Waiting for the pid file inside the block makes sure that the sleep was running when its
    // program was let go.
    pid_t dropChild = 0;
    {
        StartedProgram dropped = startProgram({script.string()});
        ASSERT_EQ(dropped.startError(), 0);
        dropChild = waitForPidFile();
    }
    expectGone(dropChild);

    // The old file has to go first, or waitForPidFile would return at once with the number of the
    // child that is already gone.
    fs::remove(pidFile);
    StartedProgram stopped = startProgram({script.string()});
    ASSERT_EQ(stopped.startError(), 0);
    const pid_t child = waitForPidFile();
    // The watch used below always answers false, so the stopped flag in the result can only come
    // from this call.
    stopped.kill();
    NoYield yield;
    struct Never final : RunWatch {
        bool shouldStop() override { return false; }
    } never;
    const StartResult result = waitForProgram(stopped, yield, never);
    ASSERT_TRUE(result.started());
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.signal, SIGKILL);
    expectGone(child);

    StartedProgram missing = startProgram({(root_ / "no-such-program").string()});
    EXPECT_EQ(missing.startError(), 2);
    EXPECT_EQ(waitForProgram(missing, yield, never).errorCode, 2);
}

TEST_F(RunProgramTest, ChildInheritsNoExtraDescriptors)
{
    const fs::path script = writeFile(
        root_ / "fds", "#!/bin/sh\nls /proc/$$/fd > '" + record().string() + "'\n", true);
    const int leaked = ::open(script.c_str(), O_RDONLY); // no O_CLOEXEC on purpose
    ASSERT_GE(leaked, 0);
    // dup2 gives the copy no close-on-exec flag either, so a plain exec would pass on both
    // descriptors. They stay open until runAndWait returns, since closing them earlier would leave
    // nothing to inherit and the test would prove nothing.
    ASSERT_EQ(::dup2(leaked, 57), 57);

    NoYield yield;
    const StartResult result = runAndWait({script.string()}, yield);
    ::close(57);
    ::close(leaked);

    ASSERT_TRUE(result.started());
    std::istringstream listing(readAll(record()));
    for (std::string fd; std::getline(listing, fd);) {
        EXPECT_NE(fd, "57");
        EXPECT_NE(fd, std::to_string(leaked));
    }
}

// Each row drives both runAndWait and startDetached, which must agree on the code.
struct FailureCase {
    const char* name;
    const char* program;       // file name under the fixture directory, or a bare name
    const char* contents;      // nullptr: no such file
    const char* workDir;       // relative to the fixture directory; nullptr: none
    int code;
    const char* text;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartFailureTest : public ProcessFixture,
                         public ::testing::WithParamInterface<FailureCase> {
protected:
    // A row without contents passes its program name on unchanged. The others create the file with
    // the execute bit set, so that it is not turned down for lacking the bit and the failure comes
    // from a different cause.
    std::vector<std::string> argvFor(const FailureCase& c)
    {
        if (!c.contents)
            return {c.program, "x"};
        return {writeFile(root_ / c.program, c.contents, true).string(), "x"};
    }
    fs::path workDirFor(const FailureCase& c) { return c.workDir ? root_ / c.workDir : fs::path{}; }
};

TEST_P(StartFailureTest, RunAndWaitReportsTheCodeInsteadOfStarting)
{
    const FailureCase& c = GetParam();
    CountingYield yield;
    const StartResult result = runAndWait(argvFor(c), yield, workDirFor(c));
    EXPECT_EQ(result.errorCode, c.code);
    EXPECT_FALSE(result.started());
    EXPECT_EQ(startErrorText(result.errorCode), c.text);
    // A failed start is reported without a single yield, since there is no program to wait for.
    EXPECT_EQ(yield.calls, 0);
    // This matters for the noshebang row: its working directory is root_ itself, so a shell
    // stepping in for the missing interpreter line would run touch and create the file right here.
    EXPECT_FALSE(fs::exists(root_ / "SHOULD_NOT_EXIST"));
}

TEST_P(StartFailureTest, StartDetachedReportsTheSameCode)
{
    const FailureCase& c = GetParam();
    EXPECT_EQ(startDetached(argvFor(c), workDirFor(c)).errorCode, c.code);
    EXPECT_FALSE(fs::exists(root_ / "SHOULD_NOT_EXIST"));
}

// Code 11 stands for a file that exists and is executable but that the system cannot run, be it
// garbage or a script without an interpreter line. A script whose interpreter is missing gives 2,
// although the script itself is there.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailureTest,
    ::testing::Values(
        FailureCase{"MissingProgram", "NoSuchArchiver.Exe", nullptr, nullptr, 2, "WinExec Error: File not found."},
        FailureCase{"EmptyProgramName", "", nullptr, nullptr, 2, "WinExec Error: File not found."},
        FailureCase{"ExecutableBitOnGarbage", "garbage", "\x01\x02 not a program\n", nullptr, 11,
                    "WinExec Error: Executable file was invalid."},
        FailureCase{"ScriptWithoutInterpreterLineGetsNoShell", "noshebang", "touch SHOULD_NOT_EXIST\n", ".", 11,
                    "WinExec Error: Executable file was invalid."},
        FailureCase{"MissingInterpreter", "badshebang", "#!/nonexistent/interp\n", nullptr, 2,
                    "WinExec Error: File not found."},
        FailureCase{"MissingWorkDir", "ok", "#!/bin/sh\n", "no/such/dir", 3, "WinExec Error: Path not found."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartFailureEmptyArgvTest, EmptyCommandIsNotFound)
{
    NoYield yield;
    EXPECT_EQ(runAndWait({}, yield).errorCode, 2);
    EXPECT_EQ(startDetached({}).errorCode, 2);
}

using StartDetachedTest = ProcessFixture;

TEST_F(StartDetachedTest, RunsTheProgramAndLeavesNoChildBehind)
{
    // Collects children that earlier tests in this process may have left, so that the ECHILD check
    // at the end speaks of this start alone.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    const fs::path work = makeDir("work");
    writeRecorder(root_ / "viewer");

    const StartResult result = startDetached({(root_ / "viewer").string(), "View.Ans"}, work);
    ASSERT_TRUE(result.started()) << result.errorCode;

    // The viewer may still be running when startDetached returns, so the record is polled until
    // its last line is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (readAll(record()).find("View.Ans\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readAll(record()), work.string() + "\n1\nView.Ans\n");

    // Neither the middle process nor the viewer is our child: nothing to reap.
    errno = 0;
    // With WNOHANG, waitpid gives 0 while a child is still running and the child's number once it
    // has ended. Only a process without any child gets -1 and ECHILD.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
} // namespace tarvelo::platform
