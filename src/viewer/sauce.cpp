/*
 * Decodes the SAUCE record in the last 128 bytes of a file and presents it as viewer settings and
 * as rows of label and text. readSauce copies the fields out as they stand, then walks backwards
 * from the record to find where the text ends. Interpretation is left to the Sauce getters, which
 * fall back to a default, false or "not given" unless the record describes character art.
 * describeSauce builds its rows on those getters.
 */
#include "viewer/sauce.h"

#include <algorithm>
#include <array>

namespace glyphos::viewer {
namespace {

// SAUCE record, 128 bytes at the very end of the file
//   +0  id             7  "SAUCE00"
//   +7  title         35  text, blank- or NUL-padded
//  +42  author        20  text
//  +62  group         20  text
//  +82  date           8  CCYYMMDD
//  +90  file size      4  u32
//  +94  data type      1  1 = character
//  +95  file type      1  for character data: 0 ASCII, 1 ANSi, 2 ANSiMation
//  +96  tinfo1..4      8  u16 each; character data: width, lines
// +104  comment lines  1  count of 64-byte lines in the COMNT block before it
// +105  flags          1  bit 0 iCE colours, bits 1-2 letter spacing, 3-4 aspect ratio
// +106  tinfos        22  text, NUL-padded: the font name
constexpr std::size_t kSauceSize = 128;
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::size_t kTitleOffset = 7, kTitleSize = 35;
constexpr std::size_t kAuthorOffset = 42, kAuthorSize = 20;
constexpr std::size_t kGroupOffset = 62, kGroupSize = 20;
constexpr std::size_t kDateOffset = 82, kDateSize = 8;
constexpr std::size_t kFileSizeOffset = 90;
constexpr std::size_t kDataTypeOffset = 94;
constexpr std::size_t kFileTypeOffset = 95;
constexpr std::size_t kTinfoOffset = 96;
constexpr std::size_t kCommentsOffset = 104;
constexpr std::size_t kFlagsOffset = 105;
constexpr std::size_t kTinfosOffset = 106, kTinfosSize = 22;
// 106 + 22 = 128: the last field must end exactly where the record does.
static_assert(kTinfosOffset + kTinfosSize == kSauceSize);

// COMNT block: "COMNT" and the comment lines, 64 bytes each, just before the record.
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kCommentLineSize = 64;
constexpr char kEndOfFile = 0x1A;

constexpr std::uint8_t kDataTypeCharacter = 1;
constexpr std::uint8_t kLastCharacterArtFileType = 2; // ASCII, ANSi, ANSiMation

// None of these three readers checks its offset; readSauce calls them only on a full 128-byte
// record.
std::uint8_t u8At(std::string_view record, std::size_t offset)
{
    return static_cast<unsigned char>(record[offset]);
}

std::uint16_t u16At(std::string_view record, std::size_t offset)
{
    // Low byte first, whatever the byte order of the machine: 50 00 in hex gives 0x0050, which is
    // 80.
    const unsigned lo = u8At(record, offset);
    const unsigned hi = u8At(record, offset + 1);
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint32_t u32At(std::string_view record, std::size_t offset)
{
    std::uint32_t value = 0;
    // The test sees i before the decrement, so the body runs for 3, 2, 1 and 0. The highest byte
    // goes in first and is shifted up by the later ones: 10 27 00 00 in hex gives 0x2710, which is
    // 10000.
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | u8At(record, offset + i);
    return value;
}

// Editors pad with blanks, some with NULs; either ends the text.
std::string textAt(std::string_view record, std::size_t offset, std::size_t size)
{
    std::string_view text = record.substr(offset, size);
    text = text.substr(0, text.find('\0'));
    // Only blanks at the end go; leading and inner ones stay. A field of nothing but blanks
    // becomes an empty string.
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1));
}

std::string formatDate(const std::string& date)
{
    // This tests for eight digits, not for a real calendar date: 19960231 becomes 1996-02-31,
    // while 199602 is returned as it stands.
    const bool digits = date.size() == 8 && std::all_of(date.begin(), date.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    if (!digits)
        return date;
    return date.substr(0, 4) + '-' + date.substr(4, 2) + '-' + date.substr(6, 2);
}

std::string bytesText(std::uint64_t n)
{
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

const char* describe(LetterSpacing spacing)
{
    // With no default label, a compiler can warn when a new enumerator has no case here.
    switch (spacing) {
    case LetterSpacing::EightPixels:
        return "8 pixels";
    case LetterSpacing::NinePixels:
        return "9 pixels";
    case LetterSpacing::Invalid:
        return "invalid";
    case LetterSpacing::NotGiven:
        break;
    }
    return "not given";
}

const char* describe(AspectRatio ratio)
{
    switch (ratio) {
    case AspectRatio::Stretched:
        return "stretched, as on a CRT";
    case AspectRatio::Square:
        return "square pixels";
    case AspectRatio::Invalid:
        return "invalid";
    case AspectRatio::NotGiven:
        break;
    }
    return "not given";
}

} // namespace

bool Sauce::isCharacterArt() const
{
    // For other kinds of data the tinfo numbers and the flags may mean something else, so the
    // getters below ask here first.
    return dataType == kDataTypeCharacter && fileType <= kLastCharacterArtFileType;
}

int Sauce::screenColumns() const
{
    // A recorded width of 0 means none was given, so the default applies; a width that is too
    // large is cut to the limit below.
    if (!isCharacterArt() || tinfo1 == 0)
        return kScreenColumns;
    return std::min<int>(tinfo1, kMaxScreenColumns);
}

int screenColumnsFor(const std::optional<Sauce>& sauce)
{
    return sauce ? sauce->screenColumns() : kScreenColumns;
}

bool Sauce::iceColours() const
{
    return isCharacterArt() && (flags & 0x01) != 0;
}

LetterSpacing Sauce::letterSpacing() const
{
    if (!isCharacterArt())
        return LetterSpacing::NotGiven;
    static constexpr std::array kBits{LetterSpacing::NotGiven, LetterSpacing::EightPixels,
                                      LetterSpacing::NinePixels, LetterSpacing::Invalid};
    // The order of the entries is the order of the bit values, and the mask keeps the index within
    // 0 to 3. Flags 0x0D give (13 >> 1) & 3 = 2, nine pixels.
    return kBits[(flags >> 1) & 0x03];
}

AspectRatio Sauce::aspectRatio() const
{
    if (!isCharacterArt())
        return AspectRatio::NotGiven;
    static constexpr std::array kBits{AspectRatio::NotGiven, AspectRatio::Stretched, AspectRatio::Square,
                                      AspectRatio::Invalid};
    // The same flags 0x0D give (13 >> 3) & 3 = 1, stretched.
    return kBits[(flags >> 3) & 0x03];
}

std::optional<Sauce> readSauce(std::string_view bytes)
{
    // This also keeps the subtraction below from wrapping round.
    if (bytes.size() < kSauceSize)
        return std::nullopt;
    // From here on, end is the end of the text as far as it is known. It starts at the record and
    // moves back over the comment block, then over the 0x1A, since the file holds them in the
    // opposite order.
    std::size_t end = bytes.size() - kSauceSize;
    const std::string_view record = bytes.substr(end);
    if (record.substr(0, kSauceId.size()) != kSauceId)
        return std::nullopt;

    Sauce sauce;
    sauce.title = textAt(record, kTitleOffset, kTitleSize);
    sauce.author = textAt(record, kAuthorOffset, kAuthorSize);
    sauce.group = textAt(record, kGroupOffset, kGroupSize);
    sauce.date = textAt(record, kDateOffset, kDateSize);
    sauce.fileSize = u32At(record, kFileSizeOffset);
    sauce.dataType = u8At(record, kDataTypeOffset);
    sauce.fileType = u8At(record, kFileTypeOffset);
    sauce.tinfo1 = u16At(record, kTinfoOffset);
    sauce.tinfo2 = u16At(record, kTinfoOffset + 2);
    sauce.tinfo3 = u16At(record, kTinfoOffset + 4);
    sauce.tinfo4 = u16At(record, kTinfoOffset + 6);
    sauce.flags = u8At(record, kFlagsOffset);
    sauce.fontName = textAt(record, kTinfosOffset, kTinfosSize);

    // A count with no COMNT block where it should be is taken as no comments:
    // the bytes there are still the picture's.
    const std::size_t lines = u8At(record, kCommentsOffset);
    const std::size_t block = kCommentId.size() + lines * kCommentLineSize;
    // The size test has to come before end - block, which would wrap round if the block were
    // larger than what precedes the record. Two comment lines make a block of 5 + 2 x 64 = 133
    // bytes.
    if (lines > 0 && end >= block && bytes.substr(end - block, kCommentId.size()) == kCommentId) {
        const std::size_t first = end - block + kCommentId.size();
        // Blank comment lines stay in the list as empty strings, so it ends up with exactly as
        // many entries as the record counts.
        for (std::size_t i = 0; i < lines; ++i)
            sauce.comments.push_back(textAt(bytes, first + i * kCommentLineSize, kCommentLineSize));
        end -= block;
    }
    // One 0x1A is taken off at most; an earlier one stays in the text. In a 1000-byte file with
    // two comment lines the record starts at 872 and the block at 739, so a 0x1A at 738 makes the
    // text 738 bytes long.
    if (end > 0 && bytes[end - 1] == kEndOfFile)
        --end;
    sauce.textLength = end;
    return sauce;
}

std::vector<SauceProperty> describeSauce(const std::optional<Sauce>& sauce, std::uint64_t realFileSize)
{
    if (!sauce)
        return {{"SAUCE", "none"}, {"File size", bytesText(realFileSize)}};
    const Sauce& s = *sauce;
    // A recorded file size of 0 gives way to the size the caller passes in.
    std::vector<SauceProperty> rows{
        {"Title", s.title},
        {"Author", s.author},
        {"Group", s.group},
        {"Date", formatDate(s.date)},
        {"File size", bytesText(s.fileSize != 0 ? s.fileSize : realFileSize)},
    };
    if (s.isCharacterArt()) {
        // The columns are those the screen will really use, after default and limit, while the
        // line count is shown as recorded.
        rows.push_back({"Size", std::to_string(s.screenColumns()) + " columns, " + std::to_string(s.tinfo2) +
                                    " lines"});
        rows.push_back({"Font", s.fontName.empty() ? "not given" : s.fontName});
        rows.push_back({"iCE colours", s.iceColours() ? "yes" : "no"});
        rows.push_back({"Letter spacing", describe(s.letterSpacing())});
        rows.push_back({"Aspect ratio", describe(s.aspectRatio())});
    }
    std::string comments;
    // The newline goes before each line but the first, so none trails. Without comments the row is
    // still added, with empty text.
    for (std::size_t i = 0; i < s.comments.size(); ++i)
        comments += (i == 0 ? "" : "\n") + s.comments[i];
    rows.push_back({"Comments", comments});
    return rows;
}

} // namespace glyphos::viewer
