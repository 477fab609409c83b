#pragma once
// The pieces of message loading that need no document: the stored-reply
// record, the personal test, the area of a message in the Personal list.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/records.h"

namespace tarvelo::bluewave {

inline constexpr std::uint64_t kUplHeaderSize = 256;

// The fields of a .UPL reply record that the Replies list shows. The full
// codec lives with the reply writer, which this library cannot link.
// .UPL reply record, 320 bytes (from byte 256 of the .UPL on)
//    +0  from               36  text
//   +36  to                 36  text
//   +72  subject            72  text
//  +144  destination zone    2  u16
//  +146  destination net     2  u16
//  +148  destination node    2  u16
//  +152  message attributes  2  u16 (0x0002 private, 0x0010 netmail)
//  +154  netmail attributes  2  u16
//  +156  date                4  u32, seconds since 1970
//  +160  reply-to            4  u32
//  +164  text file name     13  text
//  +177  echo tag           21  text
class StoredReplyRecord : public Record<StoredReplyRecord, 320> {
public:
    static constexpr std::size_t kFrom = 0;
    static constexpr std::size_t kTo = 36;
    static constexpr std::size_t kSubject = 72;
    static constexpr std::size_t kDestZone = 144;
    static constexpr std::size_t kDestNet = 146;
    static constexpr std::size_t kDestNode = 148;
    static constexpr std::size_t kMessageAttributes = 152;
    static constexpr std::size_t kNetmailAttributes = 154;
    static constexpr std::size_t kDate = 156;
    static constexpr std::size_t kReplyTo = 160;
    static constexpr std::size_t kFileName = 164;
    static constexpr std::size_t kFileNameWidth = 13;
    static constexpr std::size_t kEchoTag = 177;
    static constexpr std::size_t kEchoTagWidth = 21;

    std::string from() const { return in().text(kFrom, 36); }
    std::string to() const { return in().text(kTo, 36); }
    std::string subject() const { return in().text(kSubject, 72); }
    std::uint16_t destZone() const { return in().u16(kDestZone); }
    std::uint16_t destNet() const { return in().u16(kDestNet); }
    std::uint16_t destNode() const { return in().u16(kDestNode); }
    std::uint16_t messageAttributes() const { return in().u16(kMessageAttributes); }
    std::uint16_t netmailAttributes() const { return in().u16(kNetmailAttributes); }
    std::uint32_t date() const { return in().u32(kDate); }
    std::uint32_t replyTo() const { return in().u32(kReplyTo); }
    std::string fileName() const { return in().text(kFileName, kFileNameWidth); }
    std::string echoTag() const { return in().text(kEchoTag, kEchoTagWidth); }
};
static_assert(StoredReplyRecord::kSize == 320);

// (size - 256) / 320 when the file is longer than its header, else 0.
std::uint32_t storedReplyCount(const std::filesystem::path& upl);
// Record index (0-based); nullopt when the file does not hold all of it.
std::optional<StoredReplyRecord> readStoredReply(const std::filesystem::path& upl,
                                                 std::uint32_t index);
// The header fields a reply shows as: flags and date as the header view
// reads them, text offset = the record's place in the .Upl.
FtiRecord headerFromStoredReply(const StoredReplyRecord& reply, std::uint32_t index,
                                std::uint32_t textLength);
// Header flags of a stored reply: private from the message attributes,
// received always, and the netmail attribute bits. Attach (0x0010) and
// 0x0008 change places: 0x0010 of a header is not attach.
std::uint16_t storedReplyFlags(std::uint16_t messageAttributes, std::uint16_t netmailAttributes);
// "%02d-%02d-%02d  %02d:%02d" (month, day, year, hour, minute), local time.
std::string storedReplyDate(std::uint32_t secondsSince1970);

// The .MIX record whose run of .FTI records holds the offset.
std::optional<MixRecord> findMixRunContaining(std::span<const MixRecord> mix,
                                              std::uint64_t ftiOffset);

// The to field names the user (login or alias name, any case). An empty
// name matches nothing.
bool isAddressedToUser(std::string_view to, const InfHeader& header);
// .FTI offsets of every whole record addressed to the user, in file order.
std::vector<std::uint32_t> personalOffsets(const std::filesystem::path& fti,
                                           const InfHeader& header);

// The number field of a QWK message header (128 bytes), read as text.
std::optional<std::uint32_t> qwkHeaderMessageNumber(std::string_view header);

} // namespace tarvelo::bluewave
