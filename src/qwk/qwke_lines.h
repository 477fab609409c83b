#pragma once
// QWKE header lines: "To: ", "From: " and "Subject: " lines at the very top
// of a QWK message text carry the fields the 25-character header cuts short.
// They are taken off the text that is shown, quoted and exported.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::qwk {

struct QwkeLines {
    std::optional<std::string> to;
    std::optional<std::string> from;
    std::optional<std::string> subject;
    std::size_t length = 0; // bytes of the text the lines take, line ends included
};

// Reads the lines at the top of text; a line ends at 0xE3, LF or CR LF. The
// first line that is not one of them ends the block; a line cut off by the
// end of the text is not one of them.
QwkeLines readQwkeLines(std::string_view text);

} // namespace tarvelo::qwk
