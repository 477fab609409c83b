#pragma once
// The peer reader `mm` run in a private tmux server: its own HOME, MMAIL and
// .mmailrc under a scratch folder, keys sent and screens read through tmux.
// Every wait is bounded; the tmux server is killed when the session ends.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::interop {

// Runs a program (no shell) and returns its standard output; nullopt when it
// could not be started or did not end with status 0.
std::optional<std::string> runForOutput(const std::vector<std::string>& argv);

// True when `name` is an executable in PATH.
bool havePeer(std::string_view name);

// "mm" and "tmux", or the reason to skip.
std::optional<std::string> missingPeers();

// The first line of a screen that holds text ("" when none does).
std::string lineWith(const std::string& screen, std::string_view text);

// Polls until the file exists (mm's zip renames it into place whole).
bool waitForFile(const std::filesystem::path& file,
                 std::chrono::milliseconds timeout = std::chrono::seconds(8));

class MmSession {
public:
    // Lays out home, mmail, down, up and temp folders under base and writes a
    // .mmailrc; editorScript (a POSIX sh body) becomes the editor when given.
    explicit MmSession(std::filesystem::path base, std::string_view editorScript = {});
    ~MmSession();
    MmSession(const MmSession&) = delete;
    MmSession& operator=(const MmSession&) = delete;

    const std::filesystem::path& replyDir() const { return up_; }
    const std::filesystem::path& packetDir() const { return down_; }

    // Starts `mm packet` in a fresh tmux server.
    bool start(const std::filesystem::path& packet);
    // The screen as text (empty when tmux is gone).
    std::string screen() const;
    // Polls the screen until it holds text; false after the timeout.
    bool waitFor(std::string_view text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // tmux send-keys, each word a key name or literal text.
    void keys(const std::vector<std::string>& keys) const;
    // True when the tmux server (and so mm) has gone within the timeout.
    bool waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    std::vector<std::string> tmux(std::vector<std::string> args) const;

    std::filesystem::path base_, home_, mmail_, down_, up_, temp_, socket_;
    bool started_ = false;
};

} // namespace tarvelo::interop
