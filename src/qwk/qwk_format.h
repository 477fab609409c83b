#pragma once
// Pieces of the QWK download format that the conversion, the index rebuild
// and the reply import share: numbers in text fields, MBF block numbers, the
// fields of a 128-byte message header, the personal-name tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bluewave/qwke_lines.h"
#include "upload/upload_records.h"

namespace tarvelo::qwk {

inline constexpr std::size_t kBlock = 128;
inline constexpr std::size_t kIndexRecord = 5;
inline constexpr std::size_t kNameLength = 25; // to, from, subject: the whole header field
// With extended headers (HEADERS.DAT, QWKE) the .FTI keeps this much.
inline constexpr std::size_t kLongNameLength = 35;
inline constexpr std::size_t kLongSubjectLength = 71;
inline constexpr unsigned char kDateDash = 0xC4; // a line-drawing dash some boards write

// The 128-byte header of a QWK message (same layout as a reply's header).
using MessageHeader = upload::QwkHeader;

// Leading blanks, an optional sign, digits up to the first non-digit; 0 when
// there are none. Saturates far beyond any value a field can hold.
std::int64_t decimalValue(std::string_view text);

// The MBF single-precision number of an index record as a double
// (three mantissa bytes, sign in the top bit of the third, exponent last,
// bias 129).
double mbfValue(std::array<std::uint8_t, 4> mbf);

// A block number as MBF, through IEEE single precision as the format has it.
std::array<std::uint8_t, 4> mbfFromBlock(std::uint32_t block);

// Byte offset of the header block an index record points at; nullopt when
// the number is not a message block (below 2, negative, not a number).
std::optional<std::uint64_t> headerOffsetOf(std::array<std::uint8_t, 4> mbf);

// Header field text: the first `cut` bytes of the field, trailing blanks
// removed.
std::string trimmedField(const MessageHeader& header, std::size_t offset, std::size_t cut);
std::string_view trimmedView(const MessageHeader& header, std::size_t offset, std::size_t cut);

// The QWKE lines at the top of a message's raw text that carry its header's
// fields on (see bluewave::agreeingQwkeLines).
bluewave::QwkeLines headerQwkeLines(const MessageHeader& header, std::string_view rawText);

// The message's date field (8 + blank + 5) with 0xC4 dashes made "-".
std::string dateText(const MessageHeader& header);

// .FTI flag bits from the status character.
std::uint16_t ftiFlagsOf(std::uint8_t status);
// The private test alone (reply import).
bool isPrivateStatus(std::uint8_t status);

// Whether a block read as a message header looks like one: a printable
// status, a number field of digits and blanks, a date "NN-NN-NN" and a
// block count of at least 1. An index record that points elsewhere is damage.
bool isPlausibleHeader(const MessageHeader& header);

// Block count of the header, header included (6-character field).
std::int64_t statedBlockCount(const MessageHeader& header);

// ASCII case-insensitive equality and prefix test.
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);

// The conversion's personal test: the whole to field equals a
// name; an empty name matches nothing.
bool isPersonalExact(std::string_view to, std::string_view login, std::string_view alias);
// The rebuild's test: the to field begins with a name; an empty name
// matches nothing.
bool isPersonalPrefix(std::string_view to, std::string_view login, std::string_view alias);

// Trailing characters with codes below 33 (blanks and controls) removed.
std::string withoutTrailingBlanks(std::string_view text);
// Trailing control characters (below 32) removed; blanks stay.
std::string withoutTrailingControls(std::string_view text);

} // namespace tarvelo::qwk
