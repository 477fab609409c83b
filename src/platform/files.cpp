/*
 * Looks up files by DOS patterns or without regard to case, builds paths, and writes files.
 * Lookups go through forEachEntry, filter the names and sort the hits with lessForListing, so the
 * order in which the file system lists a folder does not matter. fileExists and fileSize rest on
 * resolveNoCase, which passes the last path component to findNoCase. An entry's kind is tested
 * without following links, and failures come back as empty results, zero or false.
 */
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace tarvelo::platform {
namespace fs = std::filesystem;
namespace {

// Folds ASCII only, whatever the locale; bytes from 0x80 up compare as they are.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool lessForListing(const std::string& a, const std::string& b)
{
    const auto cmp = [](char x, char y) {
        return static_cast<unsigned char>(lowerAscii(x)) < static_cast<unsigned char>(lowerAscii(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), cmp))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), cmp))
        return false;
    // Names that differ only in case fall back to byte order, so "README" sorts before "readme"
    // and the order is total.
    return a < b;
}

// DOS lets trailing '?'s of a name part match nothing: "*.UP?" finds "X.UP".
bool onlyQuestionMarksToPartEnd(std::string_view pattern)
{
    for (char c : pattern) {
        if (c == '.')
            return true;
        if (c != '?')
            return false;
    }
    return true;
}

bool globMatch(std::string_view name, std::string_view pattern)
{
    if (pattern.empty())
        return name.empty();
    const char p = pattern.front();
    if (p == '*') {
        const auto rest = pattern.substr(1);
        // '*' may take nothing, or run across dots, so each possible length is tried against the
        // rest of the pattern.
        for (std::size_t skip = 0; skip <= name.size(); ++skip)
            if (globMatch(name.substr(skip), rest))
                return true;
        return false;
    }
    if (p == '?') {
        const bool atPartEnd = name.empty() || name.front() == '.';
        // For "X.UP" and "*.UP?", the name is used up when '?' is reached, so '?' is dropped and
        // empty meets empty. In "A?B" a letter follows, so '?' must take a character and "AB"
        // fails.
        if (atPartEnd && onlyQuestionMarksToPartEnd(pattern))
            return globMatch(name, pattern.substr(1));
        return !name.empty() && globMatch(name.substr(1), pattern.substr(1));
    }
    // "NAME.*" also finds "NAME": DOS gives every name an (empty) extension.
    if (p == '.' && name.empty() && pattern.find_first_not_of("*?", 1) == std::string_view::npos)
        return true;
    return !name.empty() && lowerAscii(name.front()) == lowerAscii(p) &&
           globMatch(name.substr(1), pattern.substr(1));
}

bool isKind(const fs::file_status& st, EntryKind kind)
{
    return kind == EntryKind::File ? fs::is_regular_file(st) : fs::is_directory(st);
}

// Calls visit(name, isKindAsked) for each entry of dir but "." and "..";
// isKindAsked() tells whether the entry (not a link's target) is of that
// kind, from the directory entry where the file system gives its type.
// Plain readdir: these lookups run many times while a packet opens.
template <typename Visit>
void forEachEntry(const fs::path& dir, EntryKind kind, Visit visit)
{
    // An empty path means the current directory, as it does for a name without a folder.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr)
        return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Passed as a call so that visitors can test the name first and spare the fstatat for
        // entries they don't want.
        const auto isKindAsked = [&] {
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    return false;
                // Links, devices and the like stay DT_UNKNOWN, which matches neither kind.
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            }
            return type == (kind == EntryKind::File ? DT_REG : DT_DIR);
        };
        // name points into readdir's entry, which the next read may overwrite; a visitor must copy
        // what it keeps.
        visit(name, isKindAsked);
    }
    ::closedir(d);
}

bool hasKind(const fs::path& path, EntryKind kind)
{
    std::error_code ec;
    // A missing path gives a status that is neither kind, so the error code needs no look.
    return isKind(fs::symlink_status(path, ec), kind);
}

} // namespace

bool matchesDosPattern(std::string_view name, std::string_view pattern)
{
    if (name.empty())
        return false;
    if (pattern == "*.*" || pattern == "*")
        return true;
    // A trailing dot asks for names without an extension: "*." finds "README" but not "A.TXT".
    if (pattern.size() > 1 && pattern.back() == '.') {
        if (name.find('.') != std::string_view::npos)
            return false;
        pattern.remove_suffix(1);
    }
    return globMatch(name, pattern);
}

std::vector<std::string> findEntries(const fs::path& dir, std::string_view pattern, EntryKind kind)
{
    std::vector<std::string> names;
    // Unlike findNoCase, an empty folder here finds nothing instead of listing the current
    // directory.
    if (dir.empty())
        return names;
    forEachEntry(dir, kind, [&](std::string_view name, const auto& isKindAsked) {
        if (matchesDosPattern(name, pattern) && isKindAsked())
            names.emplace_back(name);
    });
    std::sort(names.begin(), names.end(), lessForListing);
    return names;
}

std::optional<fs::path> findNoCase(const fs::path& dir, std::string_view name, EntryKind kind)
{
    // Separators and ".." are refused, so the result stays an entry of dir itself.
    if (!isPlainFileName(name))
        return std::nullopt;
    const fs::path exact = joinPath(dir, name);
    // An exact spelling wins and saves reading the folder.
    if (hasKind(exact, kind))
        return exact;

    std::vector<std::string> matches;
    forEachEntry(dir, kind, [&](std::string_view entryName, const auto& isKindAsked) {
        if (equalNoCase(entryName, name) && isKindAsked())
            matches.emplace_back(entryName);
    });
    if (matches.empty())
        return std::nullopt;
    // With "README.TXT" and "Readme.txt" both present, a search for "readme.txt" gives
    // "README.TXT" every time.
    std::sort(matches.begin(), matches.end(), lessForListing);
    return joinPath(dir, matches.front());
}

std::optional<fs::path> resolveNoCase(const fs::path& path, EntryKind kind)
{
    const std::string name = path.filename().string();
    // Only the last component ignores case; the folders above it must be spelled exactly. A path
    // ending in a separator has an empty name and finds nothing.
    return findNoCase(path.parent_path(), name, kind);
}

bool fileExists(const fs::path& path)
{
    return resolveNoCase(path, EntryKind::File).has_value();
}

std::uint64_t fileSize(const fs::path& path)
{
    const auto real = resolveNoCase(path, EntryKind::File);
    // Callers cannot tell a missing file from an empty one by the size.
    if (!real)
        return 0;
    std::error_code ec;
    const auto size = fs::file_size(*real, ec);
    return ec ? 0 : size;
}

fs::path joinPath(const fs::path& dir, std::string_view name)
{
    std::string text = dir.string();
    // Leading separators are dropped so that "/b" joined to "a" gives "a/b"; the path operator
    // would discard "a".
    while (!name.empty() && name.front() == fs::path::preferred_separator)
        name.remove_prefix(1);
    if (text.empty())
        return fs::path(std::string(name));
    if (text.back() != fs::path::preferred_separator)
        text += fs::path::preferred_separator;
    text += name;
    return fs::path(text);
}

std::string withFolderSeparator(std::string folder)
{
    // Empty stays empty, since a lone separator would name the root.
    if (!folder.empty() && folder.back() != fs::path::preferred_separator)
        folder += fs::path::preferred_separator;
    return folder;
}

bool isPlainFileName(std::string_view name)
{
    // The length 3 is spelled out because the literal contains a NUL, where a plain conversion
    // would stop.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string fileNameOf(std::string_view path)
{
    const auto pos = path.rfind(fs::path::preferred_separator);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

bool writeAllToFd(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // Interrupted before anything was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop might never end.
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool replaceFileAtomically(const fs::path& path, std::string_view bytes)
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // mkstemp fills in the X's within tmp.
    std::string tmp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    struct stat old {};
    // mkstemp gives access to the owner alone, so an existing file's mode is carried over.
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    // Synced before the rename, so the name does not come to stand for data still unwritten.
    const bool written = writeAllToFd(fd, bytes) && ::fsync(fd) == 0;
    // Closed even after a failed write, and a close error also stops the rename.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        // The old file, if any, is still in place under its name.
        return false;
    }
    return true;
}

} // namespace tarvelo::platform
