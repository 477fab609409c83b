/*
 * Finds unused names for templates, creates private directories, picks the temporary root and
 * deletes trees. makeTempDirectory asks uniqueTempName for a name, which lists the directory and
 * counts upward from a random start; a name is only free at the moment of the listing, so the
 * mkdir that follows is what claims it. Checks on existing paths use lstat or no-follow opens, so
 * a link is judged as a link and not as its target. Two pieces of state outlive a call: the random
 * generator, guarded by a mutex, and the fallback root remembered by defaultTempRoot.
 */
#include "platform/temp_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <random>
#include <system_error>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace tarvelo::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kSuffix = "XXXXXX";
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::uint64_t kNameSpace = 36ull * 36 * 36 * 36 * 36 * 36;
constexpr int kMaxTreeDepth = 128;

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Writes n as six base 36 digits after the prefix, filling from the right so the lowest digit
// comes last: n = 37 gives "000011". Higher digits beyond the sixth would be lost, so callers pass
// n below kNameSpace.
std::string encode(std::string_view prefix, std::uint64_t n)
{
    std::string name(prefix);
    std::string tail(kSuffix.size(), '0');
    for (std::size_t i = tail.size(); i-- > 0;) {
        tail[i] = kAlphabet[n % 36];
        n /= 36;
    }
    return name + tail;
}

std::optional<std::string_view> prefixOf(std::string_view templ)
{
    // Just the last six X's are replaced; any before them stay in the prefix, so "XXXXXXXX" yields
    // names starting with "XX".
    if (!templ.ends_with(kSuffix))
        return std::nullopt;
    const auto prefix = templ.substr(0, templ.size() - kSuffix.size());
    // Separators would let a name leave its directory, and a NUL would cut it short in system
    // calls. The explicit length 3 is needed because the literal's own NUL would otherwise end the
    // set early.
    if (prefix.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return std::nullopt;
    return prefix;
}

// Seeded once: a packet's open asks for several names, and each fresh
// random_device asks the system for entropy again.
std::uint64_t randomStart()
{
    static std::mutex lock;
    static std::mt19937_64 generator = [] {
        std::random_device rd;
        return std::mt19937_64((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    }();
    // Drawing a number changes the generator's state, so concurrent callers must take turns; the
    // static initialisation alone is protected by the language.
    const std::lock_guard hold(lock);
    return generator() % kNameSpace;
}

// Expects st from lstat, so that a link fails S_ISDIR. Permission bits are not looked at;
// defaultTempRoot tests them itself.
bool isPrivateDirOf(const struct stat& st, uid_t owner)
{
    return S_ISDIR(st.st_mode) && st.st_uid == owner;
}

// Makes one directory 0700 whatever the umask; refuses anything that is not a
// plain directory afterwards.
bool makeOneDirectory(const fs::path& dir)
{
    if (::mkdir(dir.c_str(), 0700) == 0)
        ::chmod(dir.c_str(), 0700); // a umask may have taken owner bits
    else if (errno != EEXIST)
        return false;
    // An existing directory passes too, whoever owns it, so callers check the owner afterwards.
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeEntries(int dirFd, int depth);

bool removeEntry(int parentFd, const char* name, int depth)
{
    struct stat st {};
    // An entry that has vanished since the listing counts as removed, here and at the unlink
    // below.
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;
    // Bounds the recursion and the descriptors held, since each level keeps its directory open
    // while it works on its children. A directory met at depth 128 is left in place, which makes
    // the whole removal report false.
    if (depth >= kMaxTreeDepth)
        return false;
    int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && st.st_uid == ::geteuid()) {
        // Archives may carry directories without search permission.
        ::fchmodat(parentFd, name, 0700, 0);
        fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    bool ok = fd >= 0 && removeEntries(fd, depth + 1);
    // Tried even after a failure below; ok carries that failure up to the caller.
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && ok;
}

// Takes ownership of dirFd.
bool removeEntries(int dirFd, int depth)
{
    DIR* d = ::fdopendir(dirFd);
    // Only a successful fdopendir takes over the descriptor, which closedir then closes; on
    // failure it must be closed here.
    if (d == nullptr) {
        ::close(dirFd);
        return false;
    }
    // The names are collected before anything is deleted, because readdir need not give a
    // consistent listing while entries disappear.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..")
            names.emplace_back(n);
    }
    bool ok = true;
    // removeEntry stands before ok in the expression so that short-circuiting can't skip it: one
    // failure doesn't stop the remaining entries from being removed.
    for (const std::string& n : names)
        ok = removeEntry(::dirfd(d), n.c_str(), depth) && ok;
    ::closedir(d);
    return ok;
}

} // namespace

std::optional<std::string> uniqueTempNameFrom(const fs::path& dir, std::string_view templ,
                                              std::uint64_t start)
{
    const auto prefix = prefixOf(templ);
    if (!prefix)
        return std::nullopt;
    std::unordered_set<std::string> taken;
    // An empty or unreadable dir leaves taken empty, and the first candidate is returned
    // unchecked.
    if (DIR* d = dir.empty() ? nullptr : ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string_view name = e->d_name;
            if (name != "." && name != "..")
                taken.insert(lowerAscii(std::string(name)));
        }
        ::closedir(d);
    }
    // With n names taken, n + 1 different candidates always hold a free one.
    const std::uint64_t tries = std::min<std::uint64_t>(taken.size() + 1, kNameSpace);
    // With "tq000000" present, template "TQXXXXXX" and start 0, there are two tries: TQ000000
    // matches in lower case and is skipped, TQ000001 is returned. The candidates differ even after
    // lowering, since the alphabet has no lower-case letters.
    for (std::uint64_t k = 0; k < tries; ++k) {
        std::string candidate = encode(*prefix, (start + k) % kNameSpace);
        if (!taken.contains(lowerAscii(candidate)))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> uniqueTempName(const fs::path& dir, std::string_view templ)
{
    return uniqueTempNameFrom(dir, templ, randomStart());
}

std::optional<fs::path> makeTempDirectory(const fs::path& dir, std::string_view templ)
{
    // Another process may take the name between the listing and mkdir.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto name = uniqueTempName(dir, templ);
        if (!name)
            return std::nullopt;
        const fs::path path = joinPath(dir, *name);
        if (::mkdir(path.c_str(), 0700) == 0) {
            ::chmod(path.c_str(), 0700); // a umask may have taken owner bits
            return path;
        }
        // Only a name collision is worth another listing and a new random start; other errors,
        // such as a missing dir, would come back each time.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

bool makePrivateDirectory(const fs::path& dir)
{
    if (dir.empty())
        return false;
    std::error_code ec;
    const fs::path parent = dir.parent_path();
    // Existing parents are accepted whoever owns them, and is_directory follows links here; only
    // the last component must be the user's own. Comparing parent with dir ends the recursion at
    // the root, whose parent is itself.
    if (!parent.empty() && parent != dir && !fs::is_directory(parent, ec)) {
        if (!makePrivateDirectory(parent))
            return false;
    }
    // A directory that is already the user's is taken as it is, without changing its mode.
    if (isOwnDirectory(dir))
        return true;
    struct stat st {};
    // Whatever else exists under the name, be it a link, a file or another user's directory, is
    // refused.
    if (::lstat(dir.c_str(), &st) == 0)
        return false;
    // Someone may make it between the look and the mkdir.
    return makeOneDirectory(dir) && isOwnDirectory(dir);
}

bool isOwnDirectory(const fs::path& dir)
{
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && isPrivateDirOf(st, ::geteuid());
}

fs::path defaultTempRoot()
{
    // TEMP is returned as given, neither created nor checked.
    if (const char* temp = std::getenv("TEMP"); temp != nullptr && *temp != '\0')
        return fs::path(temp);

    std::error_code ec;
    fs::path system = fs::temp_directory_path(ec);
    if (ec)
        system = "/tmp";
    const uid_t uid = ::geteuid();
    const fs::path root = system / ("tarvelo-" + std::to_string(uid));
    if (makeOneDirectory(root)) {
        struct stat st {};
        if (::lstat(root.c_str(), &st) == 0 && isPrivateDirOf(st, uid)) {
            // An older folder may be open to others: mode 0755 leaves 055 under this mask and is
            // tightened to 0700.
            if ((st.st_mode & 077) != 0)
                ::chmod(root.c_str(), 0700);
            return root;
        }
    }
    // Someone else holds the usual name (or planted a link there): use a
    // fresh private folder for the rest of this run instead of theirs.
    static fs::path fallbackFor;
    static fs::path fallback;
    // Later calls get the same folder back; a new one is made only when the root has changed, for
    // example through a different system temporary directory.
    if (fallbackFor != root || fallback.empty()) {
        // mkdtemp writes the chosen name over the X's in this buffer, so it must be a modifiable
        // string, and templ holds the real path afterwards.
        std::string templ = root.string() + "-XXXXXX";
        fallback = ::mkdtemp(templ.data()) != nullptr ? fs::path(templ) : root;
        fallbackFor = root;
    }
    return fallback;
}

bool removeTree(const fs::path& dir)
{
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(dir.c_str()) == 0;
    // O_NOFOLLOW makes the open fail if the directory was swapped for a link after the lstat.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && st.st_uid == ::geteuid()) {
        ::chmod(dir.c_str(), 0700);
        fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    // removeEntries closes fd, whether it succeeds or not.
    const bool ok = fd >= 0 && removeEntries(fd, 0);
    return ::rmdir(dir.c_str()) == 0 && ok;
}

} // namespace tarvelo::platform
