#pragma once
// The area list files of a packet: .AL0 (areas with messages) and .AL1 (all
// areas), and the QWK area-list step that fills them and sorts .MIX.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/records.h"
#include "platform/prompter.h"

namespace tarvelo::qwk {

namespace ext {
inline constexpr std::string_view Al0 = ".Al0";
inline constexpr std::string_view Al1 = ".Al1";
inline constexpr std::string_view Mx1 = ".Mx1";
} // namespace ext

// Area list record, 81 bytes (record i at byte 81 x i)
//   +0  area number    6  text ("R" Replies, "P" Personal)
//   +6  echo tag      21  text
//  +27  title         50  text
//  +77  total          2  u16
//  +79  personal       2  u16
class AreaListRecord : public bluewave::Record<AreaListRecord, 81> {
public:
    static constexpr std::size_t kAreaNumber = 0;
    static constexpr std::size_t kAreaNumberWidth = 6;
    static constexpr std::size_t kEchoTag = 6;
    static constexpr std::size_t kEchoTagWidth = 21;
    static constexpr std::size_t kTitle = 27;
    static constexpr std::size_t kTitleWidth = 50;
    static constexpr std::size_t kTotal = 77;
    static constexpr std::size_t kPersonal = 79;

    static AreaListRecord make(std::string_view number, std::string_view tag, std::string_view title,
                               std::uint16_t total, std::uint16_t personal);

    std::string areaNumber() const { return in().text(kAreaNumber, kAreaNumberWidth); }
    void setAreaNumber(std::string_view s) { out().setText(kAreaNumber, kAreaNumberWidth, s); }
    std::string echoTag() const { return in().text(kEchoTag, kEchoTagWidth); }
    void setEchoTag(std::string_view s) { out().setText(kEchoTag, kEchoTagWidth, s); }
    std::string title() const { return in().text(kTitle, kTitleWidth); }
    void setTitle(std::string_view s) { out().setText(kTitle, kTitleWidth, s); }
    std::uint16_t total() const { return in().u16(kTotal); }
    void setTotal(std::uint16_t v) { out().setU16(kTotal, v); }
    std::uint16_t personal() const { return in().u16(kPersonal); }
    void setPersonal(std::uint16_t v) { out().setU16(kPersonal, v); }
};
static_assert(AreaListRecord::kSize == 81);
static_assert(AreaListRecord::kPersonal + 2 == AreaListRecord::kSize);

// The pseudo-area records.
inline constexpr std::string_view kRepliesNumber = "R";
inline constexpr std::string_view kPersonalNumber = "P";
AreaListRecord repliesRecord(std::uint16_t storedReplies);
// .AL1 says "Personal Messages", .AL0 "Personal".
AreaListRecord personalRecordAll(std::uint16_t personalCount);
AreaListRecord personalRecordWithMail(std::uint16_t personalCount);

// Whole records in file order; a short last record is left out.
std::vector<AreaListRecord> readAreaList(const std::filesystem::path& file);

enum class AreaListResult {
    Built,
    NoMemory,       // "Can not Allocate Memory" told; nothing changed
    MixNotReplaced, // the error told; .AL0 and .AL1 done, .MIX unsorted
};

// After the conversion wrote .MIX, .INF and .AL1: sorts .MIX by the numeric
// area number (through .MX1, renamed over .MIX), writes .AL0 and copies the
// counts of areas with messages into .AL1.
AreaListResult buildQwkAreaLists(const std::filesystem::path& packetDir, std::string_view packetId,
                                 std::uint32_t personalCount, platform::Prompter& prompter);

} // namespace tarvelo::qwk
