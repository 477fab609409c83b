/*
 * Splits text at each LF into lines without their ends.
 */
#include "replies/display_lines.h"

namespace tarvelo::replies {

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos)
            break;
        std::size_t end = lf;
        // Only one CR is dropped, and the test against start keeps an empty line from looking back
        // into the line before.
        if (end > start && text[end - 1] == '\r')
            --end;
        lines.emplace_back(text.substr(start, end - start));
        start = lf + 1;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

} // namespace tarvelo::replies
