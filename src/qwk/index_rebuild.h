#pragma once
// Rebuilding the conference index files (*.NDX) of a QWK packet by scanning
// MESSAGES.DAT block by block.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/prompter.h"
#include "qwk/progress.h"

namespace tarvelo::qwk {

inline constexpr std::string_view kMessagesDat = "MESSAGES.DAT";
inline constexpr std::string_view kPersonalNdx = "PERSONAL.NDX";

// "003.NDX", "012.NDX", "1234.NDX".
std::string indexFileName(std::uint32_t conference);

struct RebuildStats {
    std::uint64_t messages = 0; // index records written
    std::uint64_t personal = 0; // of them also in PERSONAL.NDX
};

// Deletes every *.NDX of the packet directory and writes new ones from
// MESSAGES.DAT: one 5-byte record per message in the file of its conference,
// and a copy in PERSONAL.NDX when the to field begins with the login or the
// alias name. Shows "Rebuilding Indices" and the percentage every 5 percent.
RebuildStats rebuildIndexFiles(const std::filesystem::path& packetDir, std::string_view login,
                               std::string_view alias, platform::Yield& yield, Progress& progress);

} // namespace tarvelo::qwk
