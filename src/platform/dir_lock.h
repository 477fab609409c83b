#pragma once
// A packet or reply directory in use by a running program holds a lock file,
// so that another instance's sweep or recovery leaves it alone.

#include <filesystem>
#include <memory>

namespace tarvelo::platform {

// Name of the lock file inside a locked directory.
inline constexpr const char* kLockFileName = ".tarvelo.lock";

class DirectoryLock {
public:
    // Takes an exclusive advisory lock on dir/kLockFileName (created 0600).
    // Returns nullptr when another process holds it or it cannot be made.
    static std::unique_ptr<DirectoryLock> acquire(const std::filesystem::path& dir);
    ~DirectoryLock(); // releases and removes the lock file
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    const std::filesystem::path& directory() const { return dir_; }

private:
    DirectoryLock(std::filesystem::path dir, int fd);
    std::filesystem::path dir_;
    int fd_;
};

// True when a live process holds the directory's lock. This process counts
// too: a lock it holds through another DirectoryLock object reads as held, so
// its own sweep never removes a directory still in use.
bool isDirectoryLockedByOther(const std::filesystem::path& dir);

} // namespace tarvelo::platform
