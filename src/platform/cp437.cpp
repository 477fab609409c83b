/*
 * Converts between CP437 bytes and Unicode one character at a time, over two fixed glyph tables.
 * Going out, a byte indexes a table and appendUtf8 encodes the result. Coming in, decodeUtf8 takes
 * one sequence and unicodeToCp437 looks it up in a map built from the same tables, so a byte sent
 * through cp437Glyph or cp437ToUnicode and back returns unchanged. The converters from UTF-8
 * differ in how they treat characters that CP437 lacks: put '?', try a plain form first, or leave
 * the character out and report it.
 */
#include "platform/cp437.h"

#include <cstdio>

#include <array>
#include <cstdint>
#include <unordered_map>

namespace tarvelo::platform {
namespace {

// 0x00 has no picture on a DOS screen (it shows blank); U+0000 keeps the
// glyph form reversible.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHouse = 0x2302; // 0x7F

// The index is the byte less 0x80. reverseTable reads the same positions, so moving an entry
// changes both directions.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The keys are all 0x80 or above, since unicodeToCp437 answers lower values before it looks here.
// Built on the first call, then only read.
const std::unordered_map<char32_t, unsigned char>& reverseTable()
{
    static const auto table = [] {
        std::unordered_map<char32_t, unsigned char> t;
        // Starts at 1: byte 0 stands for U+0000, which unicodeToCp437 returns without a lookup.
        for (unsigned b = 1; b < 32; ++b)
            t.emplace(kLowGlyphs[b], static_cast<unsigned char>(b));
        t.emplace(kHouse, 0x7F);
        // emplace never replaces a key, so the look-alikes added after this loop cannot displace a
        // real glyph.
        for (unsigned b = 0; b < 128; ++b)
            t.emplace(kHighGlyphs[b], static_cast<unsigned char>(0x80 + b));
        // Look-alikes people type for the Greek and math letters of the
        // upper half (German sharp s was drawn as beta, micro as mu).
        t.emplace(0x03B2, 0xE1); // beta
        t.emplace(0x03BC, 0xE6); // mu
        t.emplace(0x2126, 0xEA); // ohm sign
        t.emplace(0x2211, 0xE4); // n-ary summation
        t.emplace(0x2208, 0xEE); // element of
        t.emplace(0x03D5, 0xED); // phi symbol
        return t;
    }();
    return table;
}

// Decodes one UTF-8 sequence at bytes[i]; returns its length, or 0 when it is
// malformed (overlong, surrogate, above U+10FFFF, truncated).
std::size_t decodeUtf8(std::string_view bytes, std::size_t i, char32_t& out)
{
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t cp;
    char32_t min;
    // 0xC0 and 0xC1 could only begin overlong ASCII, and leads above 0xF4 only values past
    // U+10FFFF. They end in the last branch, as does a stray continuation byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2; cp = b0 & 0x1F; min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3; cp = b0 & 0x0F; min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4; cp = b0 & 0x07; min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, which reads up to bytes[i + len - 1].
    if (i + len > bytes.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82, then
        // 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min catches the overlong forms the lead byte lets through: E0 80 80 decodes to 0, below
    // 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    out = cp;
    return len;
}

// Expects a valid code point and does not check it. U+2588 takes the three-byte branch and gives
// E2 96 88.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char32_t cp437Glyph(unsigned char byte)
{
    if (byte < 0x20)
        return kLowGlyphs[byte];
    if (byte == 0x7F)
        return kHouse;
    if (byte < 0x80)
        return byte;
    // Byte 0xE1 reads index 0x61, which holds U+00DF.
    return kHighGlyphs[byte - 0x80];
}

char32_t cp437ToUnicode(unsigned char byte)
{
    if (byte < 0x20 || byte == 0x7F)
        return byte;
    return cp437Glyph(byte);
}

std::string cp437ToUtf8(std::string_view cp437)
{
    std::string out;
    // A lower bound only: accents take two bytes and line drawing three, so the string may still
    // grow.
    out.reserve(cp437.size());
    for (char c : cp437)
        appendUtf8(out, cp437ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

unsigned char unicodeToCp437(char32_t ch)
{
    // Control codes pass as themselves, so U+0001 gives byte 1, just as its glyph U+263A does
    // through the table.
    if (ch < 0x80)
        return static_cast<unsigned char>(ch);
    const auto& table = reverseTable();
    const auto it = table.find(ch);
    // No table entry holds the byte for '?', so '?' from any other character means a miss.
    // typedTextToCp437 relies on that.
    return it == table.end() ? '?' : it->second;
}

namespace {

// Every character of the UTF-8 text through `put`; a malformed byte is '?'.
template <class Put>
std::string convertUtf8(std::string_view utf8, Put put)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = decodeUtf8(utf8, i, cp);
        if (len == 0) {
            out += '?';
            // Skips a single byte, so good text after a broken sequence survives: E2 41 gives
            // "?A".
            ++i;
            continue;
        }
        put(out, cp);
        i += len;
    }
    return out;
}

} // namespace

std::string utf8ToCp437(std::string_view utf8)
{
    return convertUtf8(utf8, [](std::string& out, char32_t cp) { out += static_cast<char>(unicodeToCp437(cp)); });
}

namespace {

// What a web page or a word processor puts where a DOS text has plain ones.
std::string_view plainForm(char32_t ch)
{
    switch (ch) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
        return "-";
    case 0x2026: return "...";
    case 0x00A0: case 0x2002: case 0x2003: case 0x2009: case 0x202F: return " ";
    // The glyph table would give byte 0x07, a control code in text; 0xF9 is a dot from the upper
    // half.
    case 0x2022: return "\xF9";
    // invisible: a soft hyphen, zero-width spaces and joiners, a byte order mark
    case 0x00AD: case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF: return "";
    // Looks the same as the empty form of the invisible characters, so callers ask hasPlainForm
    // first.
    default: return {};
    }
}

bool hasPlainForm(char32_t ch)
{
    switch (ch) {
    // Must list the same characters as the empty case in plainForm; one missing here would be
    // treated as having no plain form.
    case 0x00AD: case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF: return true;
    default: return !plainForm(ch).empty();
    }
}

} // namespace

TypedText typedTextToCp437(std::string_view utf8)
{
    TypedText out;
    out.cp437.reserve(utf8.size());
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        std::size_t len = decodeUtf8(utf8, i, cp);
        if (len == 0) {
            // U+FFFD has no CP437 form, so a malformed byte is reported below like any other
            // character that cannot be mapped.
            cp = 0xFFFD;
            len = 1;
        }
        i += len;
        if (cp == '\n')
            ++line;
        // Comes before the table lookup because some of these have a byte of their own: the
        // no-break space would become 0xFF instead of a space.
        if (hasPlainForm(cp)) {
            out.cp437 += plainForm(cp);
            continue;
        }
        const unsigned char byte = unicodeToCp437(cp);
        if (byte == '?' && cp != '?') {
            // The character is left out and the conversion goes on, so cp437 holds the whole text
            // only when unmappable is empty.
            if (!out.unmappable)
                out.unmappable = UnmappableChar{cp, line};
            continue;
        }
        out.cp437 += static_cast<char>(byte);
    }
    return out;
}

std::string utf8TextToCp437(std::string_view utf8)
{
    return convertUtf8(utf8, [](std::string& out, char32_t cp) {
        if (hasPlainForm(cp))
            out += plainForm(cp);
        else
            out += static_cast<char>(unicodeToCp437(cp));
    });
}

std::string describeChar(char32_t ch)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
    std::string glyph;
    // Codes below 0x20 are shown by number alone: a line feed gives U+000A with no quotes.
    if (ch >= 0x20)
        appendUtf8(glyph, ch);
    return glyph.empty() ? std::string(code) : "\"" + glyph + "\" (" + code + ")";
}

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        const std::size_t len = decodeUtf8(bytes, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string userTextToCp437(std::string_view bytes)
{
    // A single malformed byte makes the whole text count as CP437, returned unchanged. Plain ASCII
    // comes out the same either way.
    if (!isValidUtf8(bytes))
        return std::string(bytes);
    // Editors on other systems like to start a UTF-8 file with a byte order mark.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // The mark has no CP437 form, so utf8ToCp437 would turn it into a leading '?'.
    if (bytes.starts_with(kBom))
        bytes.remove_prefix(kBom.size());
    return utf8ToCp437(bytes);
}

} // namespace tarvelo::platform
