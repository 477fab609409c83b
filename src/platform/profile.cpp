#include "platform/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/temp_names.h"

namespace tarvelo::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kBlanks = " \t";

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

std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, blanks trimmed
    std::size_t valueAt = 0; // Key: offset of the value in the line
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

ParsedLine parseLine(std::string_view line)
{
    // A byte order mark left by an editor must not hide the first header.
    // A loop, not recursion: a garbage file may hold any number of them.
    std::size_t skipped = 0;
    while (line.substr(skipped).starts_with(kByteOrderMark))
        skipped += kByteOrderMark.size();
    if (skipped > 0) {
        ParsedLine p = parseLine(line.substr(skipped));
        p.valueAt += skipped;
        return p;
    }
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return {};
    if (t.front() == '[') {
        const auto close = t.find(']');
        if (close == std::string_view::npos)
            return {};
        return {LineKind::Section, trim(t.substr(1, close - 1)), 0};
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return {};
    const std::string_view key = trim(line.substr(0, eq));
    if (key.empty())
        return {};
    return {LineKind::Key, key, eq + 1};
}

// The file as lines without their ends. Values are kept byte for byte; only
// the line end style is remembered so a rewrite keeps it.
struct IniText {
    std::vector<std::string> lines;
    bool crlf = false;

    static IniText fromBytes(std::string_view bytes)
    {
        IniText text;
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            auto end = bytes.find('\n', pos);
            if (end == std::string_view::npos)
                end = bytes.size();
            std::string line(bytes.substr(pos, end - pos));
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
                if (text.lines.empty())
                    text.crlf = true;
            }
            text.lines.push_back(std::move(line));
            pos = end + 1;
        }
        return text;
    }

    std::string bytes() const
    {
        const std::string_view eol = crlf ? "\r\n" : "\n";
        std::string out;
        for (const std::string& line : lines) {
            out += line;
            out += eol;
        }
        return out;
    }

    // Calls visit(index, parsed) for every key line of the sections named
    // section; stops when visit returns true.
    template <typename Visit>
    void forKeysOf(std::string_view section, Visit visit) const
    {
        bool inSection = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const ParsedLine p = parseLine(lines[i]);
            if (p.kind == LineKind::Section)
                inSection = equalNoCase(p.name, section);
            else if (inSection && p.kind == LineKind::Key && visit(i, p))
                return;
        }
    }

    std::optional<std::size_t> findKey(std::string_view section, std::string_view key) const
    {
        std::optional<std::size_t> found;
        forKeysOf(section, [&](std::size_t i, const ParsedLine& p) {
            if (equalNoCase(p.name, key))
                found = i;
            return found.has_value();
        });
        return found;
    }

    // Where a new key of an existing section goes: after its last non-blank
    // line, so the blank line before the next header stays where it was.
    std::optional<std::size_t> insertionPoint(std::string_view section) const
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const ParsedLine p = parseLine(lines[i]);
            if (p.kind != LineKind::Section || !equalNoCase(p.name, section))
                continue;
            std::size_t after = i + 1;
            for (std::size_t j = i + 1; j < lines.size(); ++j) {
                if (parseLine(lines[j]).kind == LineKind::Section)
                    break;
                if (!trim(lines[j]).empty())
                    after = j + 1;
            }
            return after;
        }
        return std::nullopt;
    }
};

enum class LoadResult { Loaded, Missing, Unreadable };

std::int64_t nanoseconds(const timespec& t)
{
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Another writer changes at least one of these: a rename into place the
// inode, an edit in place the times (and most often the size).
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           nanoseconds(a.st_mtim) == nanoseconds(b.st_mtim) &&
           nanoseconds(a.st_ctim) == nanoseconds(b.st_ctim);
}

// File times come from a clock that moves in ticks (whole seconds, two on
// FAT), so an edit made in the same tick as the one we read would leave the
// times as they were. A text is used again only when the file's times lie
// further back than a tick from when we began to read it. Stamps with
// sub-millisecond parts come from a file system that keeps fine times; its
// tick is the kernel's, at most 10 ms.
bool settledBefore(const struct stat& st, const timespec& readStart)
{
    const bool fine = st.st_mtim.tv_nsec % 1'000'000 != 0 && st.st_ctim.tv_nsec % 1'000'000 != 0;
    const std::int64_t tick = fine ? 50'000'000 : 3'000'000'000;
    const std::int64_t newest = std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim));
    return nanoseconds(readStart) - newest > tick;
}

} // namespace

struct ProfileFile::Cache {
    std::mutex lock;
    IniText text;           // the file as last read (empty when missing)
    struct stat seen {};    // what fstat showed as it was read
    bool reusable = false;  // text may stand for the file while it still shows seen
};

namespace {

// Brings the kept text up to date with the file; called under cache.lock.
// A file that exists but cannot be read must not be taken for an empty one:
// the next write would replace every setting the user has.
LoadResult refresh(ProfileFile::Cache& cache, const fs::path& file)
{
    timespec readStart {};
    ::clock_gettime(CLOCK_REALTIME, &readStart);
    // Opened, not only looked at: a network file system checks a file's
    // attributes with its server on open, not always on stat.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        cache.reusable = false;
        cache.text = IniText{};
        return errno == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && cache.reusable && sameFile(cache.seen, st)) {
        ::close(fd);
        return LoadResult::Loaded;
    }
    cache.reusable = false;
    std::string bytes;
    char buf[8192];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) {
        cache.text = IniText{};
        return LoadResult::Unreadable;
    }
    cache.text = IniText::fromBytes(bytes);
    cache.seen = st;
    cache.reusable = settledBefore(st, readStart);
    return LoadResult::Loaded;
}

bool hasLineBreakOrNul(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names that would read back as something else are refused rather than
// written into a file they would damage.
bool validNames(std::string_view section, std::string_view key)
{
    if (hasLineBreakOrNul(section) || hasLineBreakOrNul(key))
        return false;
    if (section.empty() || trim(section) != section || section.find(']') != std::string_view::npos)
        return false;
    // the reader drops a leading byte order mark, so such a name would not read back
    if (section.starts_with(kByteOrderMark) || key.starts_with(kByteOrderMark))
        return false;
    return !key.empty() && trim(key) == key && key.find('=') == std::string_view::npos &&
           key.front() != '[' && key.front() != ';' && key.front() != '#';
}

// A settings file kept as a link (dotfile folders) is updated where it lives.
fs::path realTarget(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec)))
        return file;
    const fs::path canonical = fs::weakly_canonical(file, ec);
    return ec ? file : canonical;
}

bool replaceAtomically(const fs::path& file, std::string_view bytes)
{
    const fs::path target = realTarget(file);
    const fs::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec) && !makePrivateDirectory(folder))
        return false;

    return replaceFileAtomically(target, bytes);
}

} // namespace

ProfileFile::ProfileFile(fs::path file) : file_(std::move(file)), cache_(std::make_shared<Cache>()) {}

std::optional<std::string> ProfileFile::read(std::string_view section, std::string_view key) const
{
    const std::lock_guard hold(cache_->lock);
    if (refresh(*cache_, file_) != LoadResult::Loaded)
        return std::nullopt;
    const IniText& text = cache_->text;
    const auto at = text.findKey(section, key);
    if (!at)
        return std::nullopt;
    const std::string& line = text.lines[*at];
    return line.substr(parseLine(line).valueAt);
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const
{
    std::vector<std::string> names;
    const std::lock_guard hold(cache_->lock);
    if (refresh(*cache_, file_) != LoadResult::Loaded)
        return names;
    cache_->text.forKeysOf(section, [&](std::size_t, const ParsedLine& p) {
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return equalNoCase(n, p.name); });
        if (!seen)
            names.emplace_back(p.name);
        return false;
    });
    return names;
}

bool ProfileFile::write(std::string_view section, std::string_view key, std::string_view value)
{
    if (!validNames(section, key) || hasLineBreakOrNul(value))
        return false;
    const std::lock_guard hold(cache_->lock);
    if (refresh(*cache_, file_) == LoadResult::Unreadable)
        return false;
    // Read again next time: what is on disk after the rename is not known
    // here (another writer may come between).
    cache_->reusable = false;
    IniText text = std::move(cache_->text);
    const std::string keyLine = std::string(key) + "=" + std::string(value);

    if (const auto at = text.findKey(section, key)) {
        std::string& line = text.lines[*at];
        line = line.substr(0, parseLine(line).valueAt) + std::string(value);
    } else if (const auto insertAt = text.insertionPoint(section)) {
        text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(*insertAt), keyLine);
    } else {
        if (!text.lines.empty() && !trim(text.lines.back()).empty())
            text.lines.emplace_back();
        text.lines.push_back("[" + std::string(section) + "]");
        text.lines.push_back(keyLine);
    }
    return replaceAtomically(file_, text.bytes());
}

bool ProfileFile::remove(std::string_view section, std::string_view key)
{
    const std::lock_guard hold(cache_->lock);
    switch (refresh(*cache_, file_)) {
    case LoadResult::Missing: return true;
    case LoadResult::Unreadable: return false;
    case LoadResult::Loaded: break;
    }
    cache_->reusable = false;
    IniText text = std::move(cache_->text);
    std::vector<std::size_t> doomed;
    text.forKeysOf(section, [&](std::size_t i, const ParsedLine& p) {
        if (equalNoCase(p.name, key))
            doomed.push_back(i);
        return false;
    });
    if (doomed.empty())
        return true;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(*it));
    return replaceAtomically(file_, text.bytes());
}

fs::path defaultSettingsFile()
{
    fs::path base;
    // The XDG rules say a relative value is to be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw != nullptr ? pw->pw_dir : "/";
        }
        base = fs::path(home) / ".config";
    }
    return base / "tarvelo" / "TARVELO.INI";
}

} // namespace tarvelo::platform
