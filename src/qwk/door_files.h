#pragma once
// The files a board's mail door puts beside the messages to tell the reader
// what it accepts: DOOR.ID (the name area changes are sent to and the
// control commands it takes) and TOREADER.EXT (QWKE: how each area may be
// written in).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::qwk {

inline constexpr std::string_view kDoorId = "DOOR.ID";
inline constexpr std::string_view kToReaderExt = "TOREADER.EXT";
inline constexpr std::string_view kDefaultControlName = "QMAIL";

struct DoorId {
    std::string controlName;               // empty: the board did not say
    std::vector<std::string> controlTypes; // upper case, as listed
    // A command the board takes: every one when DOOR.ID lists none.
    bool accepts(std::string_view command) const;
};

// "KEY = value" lines, keys in any case; unknown keys are skipped.
DoorId readDoorId(std::string_view bytes);

struct ToReaderArea {
    bool readOnly = false;    // R: no posting at all
    bool privateOnly = false; // P
    bool publicOnly = false;  // O
};

// "AREA <conference> <flags>" lines; flag letters are case sensitive and
// unknown ones are ignored, as are other lines.
std::map<std::int64_t, ToReaderArea> readToReaderExt(std::string_view bytes);

// The file of the packet directory, found in any case; empty when missing.
std::string readPacketFile(const std::filesystem::path& dir, std::string_view name);

} // namespace tarvelo::qwk
