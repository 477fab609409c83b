/*
 * Parses the extended header text in one pass and returns the sections it could read, keyed by
 * offset. The loop cuts off one line at a time and first tries it as a section line; if it is
 * none, it counts as a key line, but only while a section is open. The open section is a pointer
 * into the result map, and that pointer is the parser's whole state. The small helpers work on
 * views into the caller's bytes, so text is copied only when a value is stored.
 */
#include "bluewave/headers_dat.h"

#include <algorithm>
#include <cctype>

namespace tarvelo::bluewave {

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool sameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "[1a80]" → 0x1a80; anything else (a missing bracket, no digits, a digit
// that is not hex, more than fits) is no section.
std::optional<std::uint64_t> sectionOffset(std::string_view line)
{
    line = trimmed(line);
    // The length test turns away "[]" and keeps the substr below from wrapping on a one-character
    // line.
    if (line.size() < 3 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    line = line.substr(1, line.size() - 2);
    // Fifteen hex digits are 60 bits, so the 64-bit value below cannot overflow.
    if (line.empty() || line.size() > 15)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : line) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                   ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                   ? c - 'A' + 10
                                                                     : -1;
        if (digit < 0)
            return std::nullopt;
        // For "1a80" the value goes 1, 26, 424, 6784.
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

bool isTrue(std::string_view value)
{
    return sameWord(value, "true") || sameWord(value, "yes") || value == "1";
}

} // namespace

ExtendedHeaders readHeadersDat(std::string_view bytes)
{
    ExtendedHeaders headers;
    ExtendedHeader* current = nullptr; // null: outside a section's key lines
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);

        if (const auto offset = sectionOffset(line)) {
            // A second section for the same message adds nothing.
            const auto [at, added] = headers.try_emplace(*offset);
            // Growing an unordered_map does not move its elements, so this pointer stays good
            // while later sections are added. For a repeated offset it is null, which skips that
            // section's key lines.
            current = added ? &at->second : nullptr;
            continue;
        }
        if (!current)
            continue;
        if (trimmed(line).empty()) {
            current = nullptr; // the key lines of a section end at the first empty line
            continue;
        }
        const std::size_t colon = line.find(':');
        const std::size_t equals = line.find('=');
        // The earlier separator wins, so "Subject: a=b" keeps "a=b" as its value. npos is the
        // largest size_t, so min also picks the right one when only one separator is present.
        const std::size_t split = std::min(colon, equals);
        if (split == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, split));
        const std::string_view value = trimmed(line.substr(split + 1));
        if (sameWord(key, "Sender"))
            current->sender = std::string(value);
        else if (sameWord(key, "To"))
            current->to = std::string(value);
        else if (sameWord(key, "Subject"))
            current->subject = std::string(value);
        else if (sameWord(key, "Utf8"))
            current->utf8 = isTrue(value);
    }
    return headers;
}

} // namespace tarvelo::bluewave
