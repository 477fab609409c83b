#pragma once
// How much a packet may unpack to, and the watch that holds an archiver to it.

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "platform/process.h"
#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::packets {

struct UnpackLimit {
    std::uint64_t bytes = 0;
    bool isFreeSpace = false; // the free space under the directory was smaller
};

// The setting (or the default), never more than the space free on the file
// system that holds dir.
UnpackLimit unpackLimit(const settings::Store& store, const std::filesystem::path& dir);
UnpackLimit unpackLimit(int limitMB, const std::filesystem::path& dir);

// Bytes under dir: regular files at any depth, links not followed; a file
// counts with its length or the blocks it holds, whichever is more.
std::uint64_t bytesUnder(const std::filesystem::path& dir);

// Stops the archiver once dir has grown by more than the limit. The walk
// runs at most every interval, so a large directory does not slow the wait.
class GrowthWatch final : public platform::RunWatch {
public:
    GrowthWatch(std::filesystem::path dir, std::uint64_t limit,
                std::chrono::milliseconds interval = std::chrono::milliseconds(50));
    bool shouldStop() override;
    bool passedLimit() const { return passed_; }

private:
    std::filesystem::path dir_;
    std::uint64_t baseline_;
    std::uint64_t limit_;
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point nextCheck_;
    bool passed_ = false;
};

} // namespace tarvelo::packets
