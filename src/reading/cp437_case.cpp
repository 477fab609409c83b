/*
 * Folds and compares CP437 bytes through two lookup tables filled at compile time. Each byte maps
 * to exactly one byte, so folded text keeps its length and positions. Conversion uses the upper
 * table, comparison the lower one.
 */
#include "reading/cp437_case.h"

#include <algorithm>
#include <array>

namespace tarvelo::reading {

namespace {

// lower, upper
constexpr std::array<std::pair<unsigned char, unsigned char>, 8> kAccentedPairs{{
    {0x81, 0x9A}, // u umlaut
    {0x82, 0x90}, // e acute
    {0x84, 0x8E}, // a umlaut
    {0x86, 0x8F}, // a ring
    {0x87, 0x80}, // c cedilla
    {0x91, 0x92}, // ae
    {0x94, 0x99}, // o umlaut
    {0xA4, 0xA5}, // n tilde
}};

struct Tables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    // Starts from identity so that digits, punctuation and line-drawing bytes fold to themselves,
    // then overrides the pairs: upper[0x81] becomes 0x9A and lower[0x9A] becomes 0x81.
    constexpr Tables()
    {
        for (int i = 0; i < 256; ++i) {
            upper[i] = static_cast<unsigned char>(i);
            lower[i] = static_cast<unsigned char>(i);
        }
        for (int c = 'a'; c <= 'z'; ++c) {
            upper[c] = static_cast<unsigned char>(c - 'a' + 'A');
            lower[c - 'a' + 'A'] = static_cast<unsigned char>(c);
        }
        for (const auto& [lo, up] : kAccentedPairs) {
            upper[lo] = up;
            lower[up] = lo;
        }
    }
};

constexpr Tables kTables;

} // namespace

unsigned char cp437Upper(unsigned char c) { return kTables.upper[c]; }
unsigned char cp437Lower(unsigned char c) { return kTables.lower[c]; }

// s must not view out's own buffer, since the resize may move or cut it.
void cp437UpperInto(std::string_view s, std::string& out)
{
    out.resize(s.size());
    // The unsigned cast matters where char is signed: byte 0x81 would otherwise be a negative
    // index.
    for (std::size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<char>(kTables.upper[static_cast<unsigned char>(s[i])]);
}

std::string cp437UpperString(std::string_view s)
{
    std::string out;
    cp437UpperInto(s, out);
    return out;
}

// '_' (0x5F) against 'A' gives -1, because 'A' folds to 0x61. When one text is a prefix of the
// other, the shorter sorts first.
int compareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = cp437Lower(static_cast<unsigned char>(a[i]));
        const int y = cp437Lower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

} // namespace tarvelo::reading
