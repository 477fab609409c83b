#pragma once
// forge: builds Blue Wave and QWK download packets for tests, the demo and
// benchmarks, from a Packet filled in code or from a short description.
//
// Description format
// ------------------
// One statement a line; blank lines and lines starting with '#' are skipped,
// blanks around a value are dropped (write \x20 in a text that needs one).
// A line that is valid UTF-8 is turned into CP437 (a character without a
// CP437 form becomes '?'); any other line is taken as CP437 bytes already.
//
// Packet:
//   kind bluewave|qwk            default bluewave
//   id DEMO                      packet id (Blue Wave) or BBS id (QWK)
//   board The Demo Board         board name
//   sysop Sam Sysop
//   login John Doe               the user's login name
//   alias Johnny                 Blue Wave alias (default none)
//   address 1:234/56[.7]         the board's network address (.INF)
//   city Springfield, OR         QWK CONTROL.DAT line 2
//   phone 555-0100               QWK CONTROL.DAT line 3
//   date 2024-03-17 21:05[:00]   packet date; default date of messages;
//                                time of zip entries
//   welcome NAME / news NAME / goodbye NAME
//                                reader files 1 to 3 (QWK: CONTROL.DAT end)
//   reader NAME                  the next Blue Wave reader file (5 at most)
//   version N                    .INF packet version, default 3
//   longheaders cut|headers|qwke|both
//                                QWK: where from, to and subject longer than
//                                25 characters go (HEADERS.DAT, QWKE lines)
//
// Areas, in the board's order:
//   area NUMBER | TAG | TITLE [| FLAGS]
//     FLAGS: words scan, alias, netmail, noprivate, nopublic, none, or
//     numbers (32, 0x20); default scan. QWK wants a decimal NUMBER and does
//     not use TAG.
//   nettype N                    network type byte of the last area
//
// Messages: "message" opens one, "end" closes it. Inside:
//   area NUMBER          default: the area of the message before, else the first
//   from / to / subject TEXT
//   date 2024-03-10 09:30[:00]   default: the packet date
//   rawdate TEXT         written as it stands instead of date (QWK: 13 bytes,
//                        MM-DD-YY then HH:MM)
//   number N             default: the area's previous number + 1
//   reply-to N
//   reply-at N           default: the first message of the packet answering it
//   flags WORDS          private, crash, received, numbers for other bits
//   status C             QWK status character (default from private/received)
//   origin 1:234/5       Blue Wave origin address
//   utf8                 QWK: the message is UTF-8 (HEADERS.DAT says so); the
//                        lines after it keep their UTF-8 bytes
//   lineends native|crlf|lf|cr|raw
//                        native: CR LF in Blue Wave, 0xE3 in QWK; raw: the
//                        text bytes as they stand
//   text ONE LINE        escapes: \n line end, \r, \t, \e (ESC), \xHH (a
//                        byte), \\ ; nothing is added after it
//   text <<EOT [escapes] the following lines up to a line "EOT", each ending
//                        with a line end; escapes only when asked
//   (several text statements append)
//
// Extra files of the packet (bulletins, screens, file lists):
//   file NAME <<EOT [escapes] [lf]   lines up to "EOT", each ending in CR LF
//                                    (LF with "lf")
//   file NAME @PATH                  the bytes of a file, PATH relative to the
//                                    description
//
// File names: Blue Wave ID.INF, ID.MIX, ID.FTI, ID.DAT; QWK CONTROL.DAT,
// MESSAGES.DAT, NNN.NDX, PERSONAL.NDX; all in capitals or all in small
// letters as asked, extra files included.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::forge {

enum class Kind { BlueWave, Qwk };
enum class NameCase { Upper, Lower };
enum class LineEnd { Native, CrLf, Lf, Cr, Raw };

// .INF area flags
inline constexpr std::uint16_t kAreaScan = 0x0001;
inline constexpr std::uint16_t kAreaAlias = 0x0002;
inline constexpr std::uint16_t kAreaNetmail = 0x0010;
inline constexpr std::uint16_t kAreaNoPrivate = 0x0040;
inline constexpr std::uint16_t kAreaNoPublic = 0x0080;

// .FTI message flags
inline constexpr std::uint16_t kMsgPrivate = 0x0001;
inline constexpr std::uint16_t kMsgCrash = 0x0002;
inline constexpr std::uint16_t kMsgReceived = 0x0004;

struct Address {
    std::uint16_t zone = 0, net = 0, node = 0, point = 0;
};

struct DateTime {
    int year = 2024, month = 3, day = 17, hour = 21, minute = 5, second = 0;
};

struct Area {
    std::string number; // decimal for QWK
    std::string tag;
    std::string title;
    std::uint16_t flags = kAreaScan;
    std::uint8_t networkType = 0;
};

struct Message {
    std::string area; // an Area::number of the packet
    std::string from, to, subject;
    DateTime date;
    std::string rawDate; // when set, written instead of date
    std::uint32_t number = 0;
    std::uint32_t replyTo = 0;
    std::uint32_t replyAt = 0; // 0: the first answer found in the packet
    std::uint16_t flags = 0;   // kMsg* bits, others carried
    char qwkStatus = 0;        // 0: from the private and received bits
    Address origin;
    std::string text; // CP437, '\n' between lines (see lineEnd)
    bool utf8 = false; // QWK: text and fields are UTF-8; HEADERS.DAT says so
    LineEnd lineEnd = LineEnd::Native;
};

struct ExtraFile {
    std::string name;
    std::string bytes;
};

// Where a QWK packet carries from, to and subject values longer than the
// 25 characters of its headers (the headers always hold the first 25).
enum class LongHeaders {
    Cut,        // nowhere
    HeadersDat, // HEADERS.DAT sections by header offset
    Qwke,       // "To: ", "From: ", "Subject: " lines and an empty line atop the text
    Both,
};

struct Packet {
    Kind kind = Kind::BlueWave;
    LongHeaders longHeaders = LongHeaders::Cut; // QWK
    std::string id = "DEMO";
    std::string board, sysop, login, alias;
    Address address;
    std::string city, phone;
    DateTime date;
    std::vector<std::string> readerFiles; // welcome, news, goodbye, more
    std::uint8_t version = 3;
    std::vector<Area> areas;
    std::vector<Message> messages;
    std::vector<ExtraFile> files;
};

// Throws std::runtime_error("line N: ...") on a statement it cannot read.
Packet parseDescription(std::string_view text, const std::filesystem::path& baseDir = {});
Packet readDescriptionFile(const std::filesystem::path& file);

// Both throw std::runtime_error when a file cannot be written or the packet
// is inconsistent (a message in an unknown area, a QWK area number that is
// not a number).
void writeUnpacked(const Packet& packet, const std::filesystem::path& dir,
                   NameCase names = NameCase::Upper);
void writeZip(const Packet& packet, const std::filesystem::path& zipPath,
              bool upperCaseNames = true);

// "DEMO.SU1" (day of the packet date, then 1) or "DEMOQWK.QWK".
std::string defaultPacketName(const Packet& packet, NameCase names = NameCase::Upper);

struct RandomOptions {
    Kind kind = Kind::BlueWave;
    std::uint64_t count = 1000;
    std::uint64_t variant = 1;
    unsigned areas = 8;
    unsigned textTimes = 1; // lines of each text, times this
    NameCase names = NameCase::Upper;
};

// Same options, same bytes; memory does not grow with count (the zip is made
// from the files written to a temporary directory).
void writeRandomUnpacked(const RandomOptions& options, const std::filesystem::path& dir);
void writeRandomZip(const RandomOptions& options, const std::filesystem::path& zipPath);
// The board, user and areas of a random packet (no messages).
Packet randomHead(const RandomOptions& options);

// QWK details, public for the tests of the readers.
std::array<std::uint8_t, 4> mbfFromBlock(std::uint32_t block);
std::uint32_t blockFromMbf(std::array<std::uint8_t, 4> mbf);
// Blocks of a message with `textBytes` bytes of text, its header included.
std::uint32_t qwkBlockCount(std::size_t textBytes);

// The text that `forge --help` shows for the description format.
std::string_view descriptionFormatHelp();

} // namespace tarvelo::forge
