/*
 * Turns the fixed-width text fields and 4-byte MBF numbers of QWK files into integers, offsets,
 * strings and flags, and block numbers back into MBF. Index records go through headerOffsetOf to a
 * byte offset; the block found there can then be tested with isPlausibleHeader before its fields
 * are used. The functions keep no state, and malformed input gives zero, false or nullopt instead
 * of an exception.
 */
#include "qwk/qwk_format.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "bluewave/qwk_text.h"

namespace tarvelo::qwk {

namespace {

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool namePrefixOf(std::string_view text, std::string_view name)
{
    // An empty prefix matches every text, so without the first test a user with no alias would own
    // all messages.
    return !name.empty() && startsWithNoCase(text, name);
}

} // namespace

std::int64_t decimalValue(std::string_view text)
{
    // Once the value reaches the ceiling, further digits are read but not added. The result
    // therefore stays below 10^16 and the multiplication can not overflow.
    constexpr std::int64_t kCeiling = 1'000'000'000'000'000LL;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < kCeiling)
            value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

double mbfValue(std::array<std::uint8_t, 4> mbf)
{
    if (mbf[3] == 0)
        return 0.0;
    // The top mantissa bit is implied and its place holds the sign, so it is put back here. The
    // bytes 00 00 20 83 give the mantissa 0xA00000 and the power 131 - 129 - 23 = -21, which is 5.
    const std::uint32_t mantissa = (static_cast<std::uint32_t>(mbf[2] | 0x80u) << 16) |
                                   (static_cast<std::uint32_t>(mbf[1]) << 8) | mbf[0];
    const double value = std::ldexp(static_cast<double>(mantissa), static_cast<int>(mbf[3]) - 129 - 23);
    return (mbf[2] & 0x80u) != 0 ? -value : value;
}

std::array<std::uint8_t, 4> mbfFromBlock(std::uint32_t block)
{
    // Zero has no implied leading bit. Sent through the code below, its exponent byte would become
    // 2 and no longer read as zero.
    if (block == 0)
        return {0, 0, 0, 0};
    // A float holds 24 significant bits, so block numbers above 16777216 may be rounded.
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(block));
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    // The exponent grows by 2 because IEEE has bias 127 and mbfValue takes off 129. Block 5 is
    // 0x40A00000 as a float: exponent 129 and mantissa 0x200000 become 00 00 20 83.
    return {static_cast<std::uint8_t>(mantissa & 0xFFu),
            static_cast<std::uint8_t>((mantissa >> 8) & 0xFFu),
            static_cast<std::uint8_t>((mantissa >> 16) & 0x7Fu),
            static_cast<std::uint8_t>(exponent + 2)};
}

// mbfValue in whole numbers: called once per message, and exact without a
// double. A fraction is cut as the conversion of (value - 1) to an integer
// cuts it.
std::optional<std::uint64_t> headerOffsetOf(std::array<std::uint8_t, 4> mbf)
{
    // zero and negative numbers; block 1 is the packet header, never a message
    if (mbf[3] == 0 || (mbf[2] & 0x80u) != 0)
        return std::nullopt;
    const std::uint64_t mantissa = (static_cast<std::uint64_t>(mbf[2] | 0x80u) << 16) |
                                   (static_cast<std::uint64_t>(mbf[1]) << 8) | mbf[0];
    const int shift = static_cast<int>(mbf[3]) - 129 - 23; // value = mantissa * 2^shift
    std::uint64_t whole = 0;
    if (shift >= 0) {
        // 2^23 * 2^27 passes 1e15 already
        if (shift > 26)
            return std::nullopt;
        whole = mantissa << shift;
        if (whole > 1'000'000'000'000'000ull)
            return std::nullopt;
    } else {
        // the mantissa has 24 bits: beyond that the value is below 1
        if (-shift > 24)
            return std::nullopt;
        whole = mantissa >> -shift;
    }
    if (whole < 2)
        return std::nullopt;
    // Blocks count from 1, so block 2 starts at byte 128 and block 5 at 4 * 128 = 512.
    return (whole - 1) * kBlock;
}

std::string_view trimmedView(const MessageHeader& header, std::size_t offset, std::size_t cut)
{
    std::string_view text = header.view(offset, cut);
    // eight blanks at a time first: names and subjects are padded far
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    while (text.size() >= sizeof kBlanks) {
        std::uint64_t last = 0;
        // The copy avoids an unaligned read, since the end of the text can fall on any address.
        // Byte order does not matter because all eight bytes compared are the same.
        std::memcpy(&last, text.data() + text.size() - sizeof last, sizeof last);
        if (last != kBlanks)
            break;
        text.remove_suffix(sizeof last);
    }
    // Fewer than eight blanks can be left after the fast loop, and these go one by one.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bluewave::QwkeLines headerQwkeLines(const MessageHeader& header, std::string_view rawText)
{
    return bluewave::agreeingQwkeLines(rawText, false,
                                       {trimmedView(header, MessageHeader::kFrom, kNameLength),
                                        trimmedView(header, MessageHeader::kTo, kNameLength),
                                        trimmedView(header, MessageHeader::kSubject, kNameLength)});
}

std::string trimmedField(const MessageHeader& header, std::size_t offset, std::size_t cut)
{
    return std::string(trimmedView(header, offset, cut));
}

std::string dateText(const MessageHeader& header)
{
    std::string text;
    text.reserve(MessageHeader::kDateWidth + 1 + MessageHeader::kTimeWidth);
    text += header.view(MessageHeader::kDate, MessageHeader::kDateWidth);
    text += ' ';
    text += header.view(MessageHeader::kTime, MessageHeader::kTimeWidth);
    for (char& c : text)
        if (static_cast<unsigned char>(c) == kDateDash)
            c = '-';
    // A blank time field would otherwise leave the separating blank and its padding at the end.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

bool isPrivateStatus(std::uint8_t status)
{
    return status == '+' || status == '*' || status == '`' || status == '~';
}

std::uint16_t ftiFlagsOf(std::uint8_t status)
{
    std::uint16_t flags = 0;
    if (isPrivateStatus(status))
        flags |= bluewave::fti_flag::kPrivate;
    // The two tests overlap: '*' and '`' are private and received, '+' and '~' only private, '-',
    // '^' and '#' only received.
    if (status == '-' || status == '*' || status == '`' || status == '^' || status == '#')
        flags |= bluewave::fti_flag::kReceived;
    return flags;
}

std::int64_t statedBlockCount(const MessageHeader& header)
{
    return decimalValue(header.view(MessageHeader::kBlockCount, MessageHeader::kBlockCountWidth));
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // With equal lengths the prefix test covers the whole text, so it is an equality test.
    return a.size() == b.size() && startsWithNoCase(a, b);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (upper(text[i]) != upper(prefix[i]))
            return false;
    return true;
}

bool isPersonalExact(std::string_view to, std::string_view login, std::string_view alias)
{
    return (!login.empty() && equalsNoCase(to, login)) || (!alias.empty() && equalsNoCase(to, alias));
}

bool isPersonalPrefix(std::string_view to, std::string_view login, std::string_view alias)
{
    return namePrefixOf(to, login) || namePrefixOf(to, alias);
}

std::string withoutTrailingBlanks(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be cut
    // off as if they were blanks.
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        text.remove_suffix(1);
    return std::string(text);
}

std::string withoutTrailingControls(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 32)
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace tarvelo::qwk

namespace tarvelo::qwk {

namespace {

bool digitsAndBlanks(std::string_view field)
{
    bool digit = false;
    for (const char c : field) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != ' ')
            return false;
    }
    // A field of blanks alone fails, since at least one digit is required.
    return digit;
}

} // namespace

bool isPlausibleHeader(const MessageHeader& header)
{
    const std::uint8_t status = header.status();
    if (status < 0x20 || status > 0x7E)
        return false;
    if (!digitsAndBlanks(header.view(1, 7)))
        return false;
    const std::string_view date = header.view(MessageHeader::kDate, MessageHeader::kDateWidth);
    for (std::size_t i = 0; i < date.size(); ++i) {
        const auto c = static_cast<unsigned char>(date[i]);
        // Positions 2 and 5 hold the separators, as in "03-15-26". Only the shape is tested, not
        // whether month and day exist.
        const bool ok = (i == 2 || i == 5) ? (c == '-' || c == '/' || c == kDateDash)
                                           : (c >= '0' && c <= '9');
        if (!ok)
            return false;
    }
    // decimalValue stops at the first non-digit and would read "12x" as 12, so the characters of
    // the field are tested as well.
    return statedBlockCount(header) >= 1 && digitsAndBlanks(header.view(MessageHeader::kBlockCount, MessageHeader::kBlockCountWidth));
}

} // namespace tarvelo::qwk
