#pragma once
// A packet or reply directory in use by a running program is locked, so that
// another instance's sweep or recovery leaves it alone. The lock is taken on
// the directory itself: no file of ours sits among the packet's files, where
// an archiver packing "DIR/*.*" would ship it to the board.

#include <filesystem>
#include <memory>

namespace tarvelo::platform {

class DirectoryLock {
public:
    // Takes an exclusive advisory lock (flock) on the directory. Returns
    // nullptr when it is held elsewhere, or the path is not a real directory
    // (a link is refused).
    static std::unique_ptr<DirectoryLock> acquire(const std::filesystem::path& dir);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    const std::filesystem::path& directory() const { return dir_; }

private:
    DirectoryLock(std::filesystem::path dir, int fd);
    std::filesystem::path dir_;
    int fd_;
};

// True when a live lock is held on the directory. This process counts too: a
// lock it holds through a DirectoryLock object reads as held, so its own sweep
// never removes a directory still in use.
bool isDirectoryLockedByOther(const std::filesystem::path& dir);

} // namespace tarvelo::platform
