/*
 * Sets the byte limit for an unpack and measures a directory against it. GrowthWatch takes the
 * size at construction as its baseline, so files already present do not count.
 */
#include "packets/unpack_limit.h"

#include <algorithm>
#include <system_error>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace tarvelo::packets {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMegabyte = 1u << 20;

std::uint64_t freeBytes(const fs::path& dir)
{
    struct statvfs st {};
    if (::statvfs(dir.c_str(), &st) != 0)
        return UINT64_MAX; // not knowable: the setting alone bounds it
    // f_bavail leaves out blocks reserved for root and is counted in units of f_frsize.
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

std::uint64_t fileBytes(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // st_blocks is in 512-byte units: a 1-byte file holding 8 blocks counts as 4096, a sparse file
    // by its length.
    return std::max(static_cast<std::uint64_t>(st.st_size),
                    static_cast<std::uint64_t>(st.st_blocks) * 512u);
}

} // namespace

UnpackLimit unpackLimit(int limitMB, const fs::path& dir)
{
    if (limitMB <= 0)
        limitMB = settings::key::UnpackLimitMB.def;
    const std::uint64_t setting = static_cast<std::uint64_t>(limitMB) * kMegabyte;
    const std::uint64_t free = freeBytes(dir);
    // With a setting of 100 MB and 50 MB free, the result is 52428800 bytes, marked as free space;
    // a tie goes to the setting.
    return free < setting ? UnpackLimit{free, true} : UnpackLimit{setting, false};
}

UnpackLimit unpackLimit(const settings::Store& store, const fs::path& dir)
{
    return unpackLimit(store.get(settings::key::UnpackLimitMB), dir);
}

std::uint64_t bytesUnder(const fs::path& dir)
{
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        total += fileBytes(it->path());
    return total;
}

// dir_ must stay declared before baseline_, which is measured from it.
GrowthWatch::GrowthWatch(fs::path dir, std::uint64_t limit, std::chrono::milliseconds interval)
    : dir_(std::move(dir)), baseline_(bytesUnder(dir_)), limit_(limit), interval_(interval),
      nextCheck_(std::chrono::steady_clock::now() + interval)
{
}

bool GrowthWatch::shouldStop()
{
    const auto now = std::chrono::steady_clock::now();
    if (passed_ || now < nextCheck_)
        return passed_;
    nextCheck_ = now + interval_;
    const std::uint64_t size = bytesUnder(dir_);
    // The first test keeps the unsigned subtraction from wrapping when the directory shrinks.
    // Baseline 1000 and limit 500 allow 1500 and stop at 1501; once set, passed_ stays true.
    passed_ = size > baseline_ && size - baseline_ > limit_;
    return passed_;
}

} // namespace tarvelo::packets
