#pragma once
// What the Read Window does to a prepared message text before showing it:
// control lines hidden unless the user asks for them, ROT13 on request.
// Text is CP437 bytes with CR LF line ends, as the document prepares it.

#include <string>
#include <string_view>

namespace tarvelo::reading {

// A FidoNet kludge (starts with byte 0x01), or a SEEN-BY: or PATH: line.
bool isControlLine(std::string_view line);

// The text without its control lines, each taken with its line end.
std::string withoutControlLines(std::string_view text);

// A-Z and a-z turned thirteen letters on; every other byte as it is.
std::string rot13(std::string_view text);

struct TextAids {
    bool showControlLines = false;
    bool rot13 = false;
};

std::string shownText(std::string_view preparedText, const TextAids& aids);

} // namespace tarvelo::reading
