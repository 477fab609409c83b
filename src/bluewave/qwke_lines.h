#pragma once
// QWKE header lines: "To: ", "From: " and "Subject: " lines at the very top
// of a QWK message text carry the fields the 25-character header cuts short.
// They are taken off the text that is shown, quoted and exported.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::bluewave {

struct QwkeLines {
    std::optional<std::string> to;
    std::optional<std::string> from;
    std::optional<std::string> subject;
    std::size_t length = 0; // bytes of the text the lines take, line ends included
};

// Reads the lines at the top of text; a line ends at 0xE3, CR, LF or CR LF,
// the keys in any case. The first line that is not one of them ends the
// block; a line cut off by the end of the text is not one of them.
QwkeLines readQwkeLines(std::string_view text);

// Whether text begins with one of the keys ("To: ", "From: ", "Subject: ").
bool startsWithQwkeKey(std::string_view text);

// Where the line that starts at `at` ends, past its line end; npos when the
// text ends first. The line itself, without its end, goes to `line`.
std::size_t endOfLineAt(std::string_view text, std::size_t at, std::string_view* line = nullptr);

} // namespace tarvelo::bluewave
