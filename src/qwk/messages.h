#pragma once
// Every text the QWK import shows the user.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::qwk::text {

inline constexpr std::string_view ConvertingQwk = "Converting Qwk Please Wait";
inline constexpr std::string_view RebuildingIndices = "Rebuilding Indices";
inline constexpr std::string_view UpdatingFiles = "Updating Files Please Wait";
inline constexpr std::string_view CannotAllocateMemory = "Can not Allocate Memory";
inline constexpr std::string_view ErrorInConversion =
    "Error in Conversion. Some messages may be missing or corrupt";
inline constexpr std::string_view CantFindControlDat = "Can't Find CONTROL.DAT";
inline constexpr std::string_view BadBbsId = "The BBS Id in CONTROL.DAT can not name a file";
inline constexpr std::string_view CantCreateReplyDirectory = "Can Not Create Reply Directory";

// The three strings of the warning joined; the CR LF are part of the box text.
inline constexpr std::string_view RebuildWarning =
    "Rebuilding of the Indices may take several minutes and may\r\n"
    "lock up your computer if the messages are too corrupted.\r\n"
    "NOTE: This Operation Will Lock Up on QMAIL 3 Packets. Continue?";

// The index files point at blocks that hold no message: told once per
// conversion, with the repair offered.
inline std::string damagedIndexes(std::uint64_t records)
{
    return "The index files of this packet are damaged: " + std::to_string(records) +
           (records == 1 ? " record points" : " records point") +
           " at no message and " + (records == 1 ? "was" : "were") +
           " left out.\r\nRebuild the indices from the messages now?";
}

// "%li %% Complete"
inline std::string percentComplete(long percent)
{
    return std::to_string(percent) + " % Complete";
}

// when: the reply packet's time already formatted "%m/%d/%y at %I:%M %p ".
inline std::string replyFileExists(std::string_view when)
{
    return "A Reply file from " + std::string(when) +
           "exists.\r\nDo you want to open this file ?\r\nAnswering No will delete this file.";
}

} // namespace tarvelo::qwk::text
