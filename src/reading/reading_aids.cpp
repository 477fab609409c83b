/*
 * Turns a prepared message text into the text to display. shownText drops the control lines unless
 * they are wanted, then rotates the letters if ROT13 is on. The text functions return new strings
 * and keep no state, so the same prepared text can be shown again with other aids.
 */
#include "reading/reading_aids.h"

namespace tarvelo::reading {

namespace {

constexpr char kKludgeMark = '\x01';
constexpr std::string_view kSeenBy = "SEEN-BY:";
constexpr std::string_view kPath = "PATH:";

// A digit is required so that a blank line, which has only permitted characters, does not pass for
// node numbers and vanish from the message.
bool isNodeListLine(std::string_view line)
{
    bool digit = false;
    for (const char c : line) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '/' && c != ':' && c != '.' && c != ' ' && c != '\r' && c != '\n')
            return false;
    }
    return digit;
}

} // namespace

bool isControlLine(std::string_view line)
{
    return (!line.empty() && line.front() == kKludgeMark) || line.starts_with(kSeenBy) ||
           line.starts_with(kPath);
}

std::string withoutControlLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inNodeList = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(0, length);
        text.remove_prefix(length);
        // The document breaks lines longer than the window, so a long
        // SEEN-BY or PATH line goes on in lines of bare node numbers.
        if (inNodeList && isNodeListLine(line))
            continue;
        // Set only after the continuation test, so the flag survives several wrapped lines in a
        // row; the first line of another kind clears it.
        inNodeList = line.starts_with(kSeenBy) || line.starts_with(kPath);
        if (!isControlLine(line))
            out.append(line);
    }
    return out;
}

// The remainder wraps the second half of the alphabet: N is 13, and (13 + 13) % 26 = 0 gives A.
std::string rot13(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>('A' + (c - 'A' + 13) % 26);
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>('a' + (c - 'a' + 13) % 26);
    }
    return out;
}

// Control lines must go first: after rotation SEEN-BY: would read FRRA-OL: and no longer be
// recognised.
std::string shownText(std::string_view preparedText, const TextAids& aids)
{
    std::string text =
        aids.showControlLines ? std::string(preparedText) : withoutControlLines(preparedText);
    return aids.rot13 ? rot13(text) : text;
}

} // namespace tarvelo::reading
