#pragma once
// The .UPL file of a reply directory: a 256-byte upload header and one
// 320-byte record per reply, in the order the replies were first saved.
// Records keep their place; a reply saved again is rewritten in place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/records.h"
#include "upload/upload_records.h"

namespace tarvelo::upload {

namespace ext {
inline constexpr std::string_view Upl = ".Upl";
inline constexpr std::string_view Up1 = ".Up1";
inline constexpr std::string_view Upi = ".Upi";
inline constexpr std::string_view Net = ".Net";
inline constexpr std::string_view Req = ".Req";
inline constexpr std::string_view Pdq = ".Pdq";
inline constexpr std::string_view Msg = ".Msg";
inline constexpr std::string_view BlueWavePacket = ".New";
inline constexpr std::string_view QwkPacket = ".REP";
} // namespace ext

// replyDir/packetId+extension, under the spelling already on disk if any.
std::filesystem::path replyDirFile(const std::filesystem::path& replyDir,
                                   std::string_view packetId, std::string_view extension);

// Makes the .UPL with its header when the reply directory has none; the
// first writer wins and the header is never rewritten. False only when the
// file is missing and cannot be made.
bool ensureUplFile(const std::filesystem::path& replyDir, std::string_view packetId,
                   const bluewave::InfHeader& inf);

// nullopt when the file is missing; a short header reads as far as it goes.
std::optional<UplHeader> readUplHeader(const std::filesystem::path& upl);

// (size - 256) / 320 when the file is longer than its header, else 0.
std::uint32_t storedReplyCount(const std::filesystem::path& upl);

// Record n (1-based) at byte 320 x n - 64; nullopt when n is 0 or the file
// does not hold the whole record.
std::optional<UplRecord> readReply(const std::filesystem::path& upl, std::uint32_t n);

// Every whole record in file order; a short last record is left out.
std::vector<UplRecord> readReplies(const std::filesystem::path& upl);

// Appends after the last whole record and returns the new record's number;
// nullopt when the file is missing, shorter than its header, or the write fails.
std::optional<std::uint32_t> appendReply(const std::filesystem::path& upl, const UplRecord& reply);

// Replaces record n (1-based) in place; false when there is no such record.
bool rewriteReply(const std::filesystem::path& upl, std::uint32_t n, const UplRecord& reply);

// The reply text file a record names, found without regard to case. The
// name is outside data: anything but a plain file name is refused (nullopt),
// as is a name that matches no regular file.
std::optional<std::filesystem::path> findReplyText(const std::filesystem::path& replyDir,
                                                   const UplRecord& reply);

} // namespace tarvelo::upload
