/*
 * Turns the raw bytes of a QWK message into CP437 text with CR line ends, and decides when a
 * longer header value may stand in for a short field. qwkMessageText cuts the padding, then drops
 * the QWKE lines that agree with the header, and converts last, because the length of those lines
 * counts raw bytes. One comparison, continuesField, serves both decisions.
 */
#include "bluewave/qwk_text.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "bluewave/text_wrap.h"
#include "platform/cp437.h"

namespace tarvelo::bluewave {

namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

std::string_view withoutPadding(std::string_view raw)
{
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0'))
        raw.remove_suffix(1);
    return raw;
}

bool agrees(const std::optional<std::string>& value, std::string_view field, bool utf8)
{
    // A key that did not occur cannot contradict its field.
    if (!value)
        return true;
    return continuesField(field, utf8 ? platform::utf8TextToCp437(*value) : *value);
}

} // namespace

bool continuesField(std::string_view field, std::string_view value)
{
    // The size test comes first because std::equal reads field.size() bytes of value. An empty
    // field is continued by every value.
    return value.size() >= field.size() &&
           std::equal(field.begin(), field.end(), value.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool replacesField(std::string_view field, std::string_view value)
{
    // At equal length only case may differ: for "Bob", "BOB" replaces it and "Rob" does not, while
    // "Robert" does by length alone.
    return !value.empty() && (value.size() > field.size() || continuesField(field, value));
}

QwkeLines agreeingQwkeLines(std::string_view raw, bool utf8, const QwkHeaderFields& fields)
{
    QwkeLines lines = readQwkeLines(raw);
    if (lines.length == 0)
        return {};
    if (!agrees(lines.to, fields.to, utf8) || !agrees(lines.from, fields.from, utf8) ||
        !agrees(lines.subject, fields.subject, utf8))
        return {};
    std::string_view blank;
    // blank also stays empty when no line end follows, so next has to be tested as well.
    const std::size_t next = endOfLineAt(raw, lines.length, &blank);
    if (next != std::string_view::npos && blank.empty())
        lines.length = next;
    return lines;
}

std::string qwkUtf8ToCp437(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != kQwkLineEnd)
            continue;
        // 0xE3 is also the lead byte of three-byte UTF-8 characters: E3 81 82 is one character, E3
        // 41 a line end before "A".
        if (i + 2 < raw.size() && isContinuation(static_cast<unsigned char>(raw[i + 1])) &&
            isContinuation(static_cast<unsigned char>(raw[i + 2]))) {
            i += 2;
            continue;
        }
        out += platform::utf8TextToCp437(raw.substr(start, i - start));
        out += '\r';
        start = i + 1;
    }
    out += platform::utf8TextToCp437(raw.substr(start));
    return out;
}

std::string qwkMessageText(std::string_view raw, bool utf8, const QwkHeaderFields& fields)
{
    raw = withoutPadding(raw);
    raw.remove_prefix(agreeingQwkeLines(raw, utf8, fields).length);
    if (utf8)
        return qwkUtf8ToCp437(raw);
    std::string out(raw);
    for (char& c : out)
        if (c == kQwkLineEnd)
            c = '\r';
    return out;
}

} // namespace tarvelo::bluewave
