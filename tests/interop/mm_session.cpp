/*
 * Runs outside programs for the interop tests and drives mm through tmux. Children are started by
 * spawnAndWait, which either throws their output away or, for runForOutput, sends it into a pipe.
 * An MmSession lays out its folders and settings file in the constructor and start launches mm;
 * after that a test alternates keys with waitFor, which polls the screen until the expected text
 * shows. The tmux calls reach the same server through the socket under base_, so two live sessions
 * need different base folders.
 */
#include "mm_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

// POSIX leaves this declaration to the program. Passing it to the spawn gives children the current
// environment, including PATH and TZ as the fixture has set them.
extern char** environ;

namespace tarvelo::interop {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Spawns argv with stdout to outFd (or /dev/null when -1) and stderr to
// /dev/null; returns the exit status, or -1.
int spawnAndWait(const std::vector<std::string>& argv, int outFd)
{
    // The pointers refer to the strings in argv, which outlive the spawn. The list must end in a
    // null pointer, and argv must hold at least the program name.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty standard input a child cannot wait for, or swallow, input meant for the test
    // run.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The p variant searches PATH for a name without a slash. Errors come back as the return
    // value, not in errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // This function takes over outFd and closes it whether or not the spawn worked. It must happen
    // before the wait: while the parent holds the write end, a reader of the pipe never sees its
    // end.
    if (outFd >= 0)
        ::close(outFd);
    if (rc != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and counts as -1, the same as one that did not
    // start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeText(const fs::path& file, std::string_view text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

std::optional<std::string> runForOutput(const std::vector<std::string>& argv)
{
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child, apart from the copy made on its standard
    // output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    // Output is read on this thread after the child ends; the outputs used
    // here (a screen, a status) stay far below a pipe's capacity.
    std::string out;
    // The reader drains the pipe while the child is still running, so a full pipe cannot block the
    // child. The loop ends on read returning 0, and an interrupted read is tried again.
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                out.append(buf, static_cast<std::size_t>(n));
    });
    const int status = spawnAndWait(argv, fds[1]);
    // After the join no other thread touches out, so it can be returned without a lock.
    reader.join();
    ::close(fds[0]);
    if (status != 0)
        return std::nullopt;
    return out;
}

std::string lineWith(const std::string& screen, std::string_view text)
{
    const std::size_t at = screen.find(text);
    if (at == std::string::npos)
        return {};
    // For the screen "a\nbob x\nc" and the text "bob", the match is at 2, the line breaks around
    // it are at 1 and 7, and the result is "bob x". A missing break means the first or last line.
    const std::size_t begin = screen.rfind('\n', at);
    const std::size_t end = screen.find('\n', at);
    const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
    return screen.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool waitForFile(const fs::path& file, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The file is looked for before the clock, so one that already exists counts even with a zero
    // timeout.
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

bool havePeer(std::string_view name)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        // For "/a:/b" the first pass tries /a and leaves "/b"; the second finds no colon, tries /b
        // and leaves nothing, which ends the loop.
        const std::size_t colon = rest.find(':');
        const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

std::optional<std::string> missingPeers()
{
    for (const char* peer : {"mm", "tmux"})
        if (!havePeer(peer))
            return std::string(peer) + " is not installed";
    return std::nullopt;
}

// The paths build on each other, so the initialisers rely on the members being declared in this
// order. base has been moved from after the first one; only base_ may be used below.
MmSession::MmSession(fs::path base, std::string_view editorScript)
    : base_(std::move(base)), home_(base_ / "home"), mmail_(home_ / "mmail"), down_(mmail_ / "down"),
      up_(mmail_ / "up"), temp_(base_ / "mmtemp"), socket_(base_ / "tmux.sock")
{
    for (const fs::path& dir : {down_, up_, temp_, mmail_ / "save"})
        fs::create_directories(dir);
    std::string editor = "vi";
    if (!editorScript.empty()) {
        const fs::path script = base_ / "editor.sh";
        writeText(script, "#!/bin/sh\n" + std::string(editorScript));
        // mm runs the script as a program, so it needs the execute bit.
        fs::permissions(script, fs::perms::owner_all);
        editor = script.string();
    }
    // Version matches, so mm does not stop to offer editing the file.
    writeText(mmail_ / ".mmailrc",
              "Version: 0.52\n"
              "UserName: John Doe\n"
              "mmHomeDir: " + mmail_.string() + "\n"
              "TempDir: " + temp_.string() + "\n"
              "editor: " + editor + "\n"
              "PacketDir: " + down_.string() + "\n"
              "ReplyDir: " + up_.string() + "\n"
              "SaveDir: " + (mmail_ / "save").string() + "\n"
              "AddressBook: " + (mmail_ / "addressbook").string() + "\n"
              "TaglineFile: " + (mmail_ / "taglines").string() + "\n"
              "ColorFile: " + (mmail_ / "colors").string() + "\n"
              "UseColors: No\n"
              "BackFill: No\n"
              "AreaMode: All\n"
              "LetterMode: All\n"
              "LetterSort: Number\n"
              "UseTaglines: No\n"
              "AutoSaveReplies: Yes\n"
              "ReOnReplies: Yes\n"
              "ExpertMode: Yes\n"
              "Mouse: No\n");
}

MmSession::~MmSession()
{
    // Without this the detached server, and mm in it, would live on after the test.
    if (started_)
        spawnAndWait(tmux({"kill-server"}), -1);
}

std::vector<std::string> MmSession::tmux(std::vector<std::string> args) const
{
    // -f /dev/null: no user configuration is read.
    std::vector<std::string> argv{"tmux", "-f", "/dev/null", "-S", socket_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

bool MmSession::start(const fs::path& packet)
{
    // Set before the launch, so the destructor also cleans up after a start that failed halfway.
    started_ = true;
    // -d returns at once without a terminal, and the fixed 120 by 40 size keeps the screen layout
    // the same everywhere. Status 0 only says the session was made, so follow with waitFor before
    // sending keys.
    const int status = spawnAndWait(tmux({"new-session", "-d", "-x", "120", "-y", "40", "--", "env",
                                          "HOME=" + home_.string(), "MMAIL=" + mmail_.string(),
                                          "TERM=screen", "LANG=C", "LC_ALL=C", "mm", packet.string()}),
                                    -1);
    return status == 0;
}

std::string MmSession::screen() const
{
    return runForOutput(tmux({"capture-pane", "-p"})).value_or(std::string());
}

bool MmSession::waitFor(std::string_view text, std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The screen is checked at least once, even with a zero timeout.
    do {
        if (screen().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

void MmSession::keys(const std::vector<std::string>& keys) const
{
    // Target 0 is the name tmux gives the first session of a fresh server. The result is not
    // checked; a lost key shows up as a later waitFor that times out.
    std::vector<std::string> args{"send-keys", "-t", "0"};
    args.insert(args.end(), keys.begin(), keys.end());
    spawnAndWait(tmux(args), -1);
}

bool MmSession::waitForExit(std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    do {
        // mm is the only command in the session, so when it ends the session and then the server
        // go, and has-session fails.
        if (spawnAndWait(tmux({"has-session"}), -1) != 0)
            return true;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

} // namespace tarvelo::interop
