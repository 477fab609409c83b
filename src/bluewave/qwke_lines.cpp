/*
 * Recognises the key lines at the top of a message text and measures the bytes they take.
 * readQwkeLines steps through the text with endOfLineAt, which yields both a line and the start of
 * the next, and stops at the first line without a key. The length grows only once a line is
 * accepted, so it always falls on a line boundary.
 */
#include "bluewave/qwke_lines.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tarvelo::bluewave {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// readQwkeLines lists the same keys with their targets, so a change here belongs there too.
constexpr std::string_view kKeys[] = {"To: ", "From: ", "Subject: "};

} // namespace

bool startsWithQwkeKey(std::string_view text)
{
    for (const std::string_view key : kKeys)
        if (startsWithNoCase(text, key))
            return true;
    return false;
}

std::size_t endOfLineAt(std::string_view text, std::size_t at, std::string_view* line)
{
    // QWK texts end their lines with 0xE3; converted or hand-made ones with CR, LF or CR LF
    const std::size_t end = text.find_first_of(std::string_view("\xE3\r\n", 3), at);
    // line is left untouched in this case, so callers check the result before using it.
    if (end == std::string_view::npos)
        return std::string_view::npos;
    if (line)
        *line = text.substr(at, end - at);
    // Taken as one line end; otherwise the LF would read as an extra empty line.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        return end + 2;
    return end + 1;
}

QwkeLines readQwkeLines(std::string_view text)
{
    QwkeLines lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::string_view line;
        const std::size_t next = endOfLineAt(text, at, &line);
        if (next == std::string_view::npos)
            break;
        std::optional<std::string>* field = nullptr;
        std::string_view value;
        // A repeated key overwrites the earlier value, and a key with nothing after it gives an
        // empty but present value.
        for (const auto& [prefix, target] :
             {std::pair<std::string_view, std::optional<std::string>*>{"To: ", &lines.to},
              {"From: ", &lines.from},
              {"Subject: ", &lines.subject}}) {
            if (startsWithNoCase(line, prefix)) {
                field = target;
                value = line.substr(prefix.size());
                break;
            }
        }
        if (!field)
            break;
        *field = std::string(value);
        // For "To: Al", 0xE3, "Hi", 0xE3 the length becomes 7, and "Hi" then ends the loop.
        at = next;
        lines.length = at;
    }
    return lines;
}

} // namespace tarvelo::bluewave
