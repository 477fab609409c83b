/*
 * Removes what earlier runs and archivers leave behind in temporary directories. The sweep
 * collects its candidates by name and kind, sorts them, and only then deletes, so the listing is
 * finished before the tree under it changes. A real directory is removed under its lock where one
 * can be had, while a link goes without one. Listing errors go to error codes, so a root that
 * cannot be read gives nothing to sweep.
 */
#include "packets/temp_dirs.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dir_lock.h"
#include "platform/files.h"
#include "platform/temp_names.h"

namespace tarvelo::packets {

namespace fs = std::filesystem;

namespace {

enum class Leftover { None, Directory, Link };

// The entry's own status is read first, so a link is not mistaken for the directory it points to.
// Plain files, dangling links and entries whose status cannot be read give None and stay.
Leftover leftoverKind(const fs::directory_entry& entry)
{
    std::error_code ec;
    const fs::file_status own = entry.symlink_status(ec);
    if (ec)
        return Leftover::None;
    if (fs::is_directory(own))
        return Leftover::Directory;
    // Only a link that stands where a directory of ours would; the target
    // itself is never touched.
    if (fs::is_symlink(own) && fs::is_directory(entry.status(ec)))
        return Leftover::Link;
    return Leftover::None;
}

struct Candidate {
    fs::path path;
    Leftover kind;
};

// Reply directories first, then packet directories, each in the sorted order
// the platform lists names in, so the sweep is the same on every machine.
std::vector<Candidate> collectLeftovers(const fs::path& root)
{
    std::vector<Candidate> rpy;
    std::vector<Candidate> tq;
    std::error_code ec;
    // An error ends the loop, and what was gathered before it is still swept.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool isRpy = platform::matchesDosPattern(name, "*.rpy");
        const bool isTq = !isRpy && platform::matchesDosPattern(name, "TQ*.");
        if (!isRpy && !isTq)
            continue;
        const Leftover kind = leftoverKind(*it);
        if (kind == Leftover::None)
            continue;
        (isRpy ? rpy : tq).push_back({it->path(), kind});
    }
    // Case is ignored first, and a shorter name goes before a longer one it begins. Names equal
    // but for case fall back to bytes: "TQAB" sorts before "TQab". The casts matter because
    // tolower is undefined for negative char values.
    const auto byName = [](const Candidate& a, const Candidate& b) {
        const std::string x = a.path.filename().string();
        const std::string y = b.path.filename().string();
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
            const int cx = std::tolower(static_cast<unsigned char>(x[i]));
            const int cy = std::tolower(static_cast<unsigned char>(y[i]));
            if (cx != cy)
                return cx < cy;
        }
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    };
    std::sort(rpy.begin(), rpy.end(), byName);
    std::sort(tq.begin(), tq.end(), byName);
    rpy.insert(rpy.end(), tq.begin(), tq.end());
    return rpy;
}

} // namespace

fs::path temporaryRoot(const settings::Store& store)
{
    return fs::path(store.tempRoot());
}

bool removeNonRegularEntries(const fs::path& dir)
{
    std::vector<fs::path> strays;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so one unreadable entry does not end the walk; having no known type,
        // it counts as a stray.
        std::error_code statError;
        if (!fs::is_regular_file(it->symlink_status(statError)))
            strays.push_back(it->path());
    }
    if (ec)
        return false;
    // removeTree stands left of && so that one failure does not skip the remaining strays.
    bool all = true;
    for (const fs::path& stray : strays)
        all = platform::removeTree(stray) && all;
    return all;
}

std::size_t sweepLeftovers(const fs::path& root)
{
    std::size_t removed = 0;
    for (const Candidate& leftover : collectLeftovers(root)) {
        // Holding the lock while removing keeps another instance from taking
        // the directory between the check and the removal.
        std::unique_ptr<platform::DirectoryLock> hold;
        if (leftover.kind == Leftover::Directory) {
            hold = platform::DirectoryLock::acquire(leftover.path);
            // Without the lock, only a directory held by another is skipped; if locking failed
            // otherwise, removal is still tried.
            if (!hold && platform::isDirectoryLockedByOther(leftover.path))
                continue;
        }
        if (platform::removeTree(leftover.path))
            ++removed;
    }
    return removed;
}

std::size_t sweepLeftovers(const settings::Store& store)
{
    const fs::path root = temporaryRoot(store);
    return root.empty() ? 0 : sweepLeftovers(root);
}

} // namespace tarvelo::packets
