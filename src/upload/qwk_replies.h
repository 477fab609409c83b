#pragma once
// The QWK reply message file: the replies of a QWK packet, turned from the
// .UPL and the reply text files into 128-byte blocks (packet id .Msg).

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prompter.h"
#include "upload/local_time.h"
#include "upload/upload_records.h"

namespace tarvelo::upload {

inline constexpr std::size_t kQwkBlock = 128;
inline constexpr char kQwkLineEnd = '\xE3';
// Lines are handed over in pieces of at most this many characters.
inline constexpr std::size_t kQwkPieceLength = 99;

// Reply text in QWK form: CR LF or LF ends a line; every line, and every
// 99-character piece of a longer one, is followed by 0xE3; a last line
// without a line end gets one too.
std::string qwkText(std::string_view fileBytes);

// Blocks of a reply with that much QWK text, its header block included:
// length / 128 + 2, so a text of exactly 128 bytes gets a block of blanks.
std::uint32_t qwkBlockCount(std::size_t textLength);

// The QWKE lines a reply's text begins with when its to or subject is
// longer than the header holds ("To: ", "Subject: ", then an empty line);
// empty when both fit. The header keeps the first 25 characters.
std::string qwkeLinesFor(const UplRecord& reply);

// The header block of a reply (the date already in local time).
QwkHeader makeQwkHeader(const UplRecord& reply, const std::tm& local, std::uint32_t blockCount,
                        std::uint16_t logicalNumber);

// Writes the .Msg file of the reply directory: block 0 with the packet id,
// then every reply whose text file is there, numbered from 1 (a reply
// without its text, or naming anything but a plain file name, is left out
// and uses no number). Tells "Can't Create MSG File" or "Can't Find Reply
// File" and returns false when those fail.
bool writeQwkReplies(const std::filesystem::path& replyDir, std::string_view packetId,
                     platform::Prompter& prompter, const LocalTime& localTime = {});

// One message of a QWK reply file as read back.
struct QwkMessage {
    QwkHeader header;
    std::string text; // the text blocks as stored, padding included
};

// The messages of a QWK reply file after block 0, bounded by the file's
// size: a header whose block count is not a number of at least 1 ends the
// list, and a message cut by the end of the file keeps what is there.
// nullopt when the file cannot be read.
std::optional<std::vector<QwkMessage>> readQwkReplies(const std::filesystem::path& msg);

// The block count field read as a decimal number (leading blanks skipped).
std::uint32_t blockCountOf(const QwkHeader& header);

} // namespace tarvelo::upload
