#pragma once
// File requests (.REQ) and the offline configuration for the mail door
// (.PDQ), which travel in the Blue Wave reply packet. The dialogs that edit
// them call these.
//
// The door password is part of the format and is stored as the format
// demands; nothing here prints or logs it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/records.h"

namespace tarvelo::upload {

// --- .REQ: 13-byte records, one file name each, no header -------------------

inline constexpr std::size_t kRequestWidth = 13;

// Names in file order, empty records left out; empty when there is no file.
std::vector<std::string> readFileRequests(const std::filesystem::path& req);
// Replaces the file (an empty list gives an empty file). Names are cut to 13.
bool writeFileRequests(const std::filesystem::path& req, std::span<const std::string> names);

// File Requests OK: the .UPL with its header when missing, then the .REQ.
bool saveFileRequests(const std::filesystem::path& replyDir, std::string_view packetId,
                      const bluewave::InfHeader& inf, std::span<const std::string> names);

// --- .PDQ -------------------------------------------------------------------

// Door flags of the .PDQ and of the .INF user flags; one set of bits for
// both, as the published layouts have them.
namespace door_flag {
inline constexpr std::uint16_t kHotkeys = 0x0001;
inline constexpr std::uint16_t kExpert = 0x0002;
inline constexpr std::uint16_t kAreaChanges = 0x0004; // .PDQ only: area records follow
inline constexpr std::uint16_t kGraphics = 0x0008;
inline constexpr std::uint16_t kNoMyMail = 0x0010;    // do not download my mail
} // namespace door_flag

namespace password_use {
inline constexpr std::uint8_t kDoor = 0x01;
inline constexpr std::uint8_t kReader = 0x02;
} // namespace password_use

// .PDQ header, 678 bytes, then 21-byte area records when kAreaChanges is set
//    +0  keywords    10 x 21  text
//  +210  filters     10 x 21  text
//  +420  macros       3 x 78  text (at most 77 characters)
//  +654  password         21  text (at most 20 characters)
//  +675  password use      1  u8 (password_use)
//  +676  flags             2  u16 (door_flag)
class PdqHeader : public bluewave::Record<PdqHeader, 678> {
public:
    static constexpr std::size_t kKeywords = 0;
    static constexpr std::size_t kFilters = 210;
    static constexpr std::size_t kEntryCount = 10;
    static constexpr std::size_t kEntryWidth = 21;
    static constexpr std::size_t kMacros = 420;
    static constexpr std::size_t kMacroCount = 3;
    static constexpr std::size_t kMacroWidth = 78;
    static constexpr std::size_t kPassword = 654;
    static constexpr std::size_t kPasswordWidth = 21;
    static constexpr std::size_t kPasswordUse = 675;
    static constexpr std::size_t kFlags = 676;
    static constexpr std::size_t kAreaRecordWidth = 21;

    // index out of range reads "" and writes nothing.
    std::string keyword(std::size_t index) const;
    void setKeyword(std::size_t index, std::string_view s);
    std::string filter(std::size_t index) const;
    void setFilter(std::size_t index, std::string_view s);
    std::string macro(std::size_t index) const;
    void setMacro(std::size_t index, std::string_view s);

    std::string password() const { return in().text(kPassword, kPasswordWidth); }
    void setPassword(std::string_view s) { out().setText(kPassword, kPasswordWidth, s); }
    std::uint8_t passwordUse() const { return in().u8(kPasswordUse); }
    void setPasswordUse(std::uint8_t v) { out().setU8(kPasswordUse, v); }
    std::uint16_t flags() const { return in().u16(kFlags); }
    void setFlags(std::uint16_t v) { out().setU16(kFlags, v); }
};
static_assert(PdqHeader::kSize == 678);
static_assert(PdqHeader::kMacros + PdqHeader::kMacroCount * PdqHeader::kMacroWidth ==
              PdqHeader::kPassword);
static_assert(PdqHeader::kFlags + 2 == PdqHeader::kSize);

struct OfflineConfig {
    std::array<std::string, 10> keywords;
    std::array<std::string, 10> filters;
    std::array<std::string, 3> macros;
    std::string password;
    std::uint8_t passwordUse = 0;
    std::uint16_t flags = 0;
    // Echo tags of the areas to be active; meaningful only with kAreaChanges.
    std::vector<std::string> areaTags;
};

// nullopt when there is no .PDQ. A short file reads as far as it goes; area
// records are read only with kAreaChanges, whole records to the file's end.
std::optional<OfflineConfig> readPdq(const std::filesystem::path& pdq);
// Replaces the file; the area records follow only when flags has kAreaChanges.
bool writePdq(const std::filesystem::path& pdq, const OfflineConfig& config);

// The values the .INF header gives when the reply directory has no .PDQ
// yet: password, its use, the door flags, keywords, filters and macros.
OfflineConfig offlineConfigFromInf(const bluewave::InfHeader& inf);

// One entry of the Offline Configuration's Areas list.
struct ConfigArea {
    std::string number;
    std::string tag;
    std::string title;
    bool active = false;
};

// What the Offline Configuration opens with: the .PDQ's settings, else the
// .INF's; every .INF area, active as the .PDQ's area records say when the
// last configuration changed areas, else when the .MIX lists it.
struct OfflineConfigStart {
    OfflineConfig config;
    std::vector<ConfigArea> areas; // the board's order
    // The .PDQ carries area records: saving again must keep them, or the
    // board would never hear of the areas chosen before.
    bool areasFromPdq = false;
};

OfflineConfigStart loadOfflineConfig(const std::filesystem::path& packetDir,
                                     const std::filesystem::path& replyDir,
                                     std::string_view packetId);

// Offline Configuration OK: the .PDQ, then the .UPL with its header when missing.
bool saveOfflineConfig(const std::filesystem::path& replyDir, std::string_view packetId,
                       const bluewave::InfHeader& inf, const OfflineConfig& config);

} // namespace tarvelo::upload
