/*
 * Peels the leading field lines off a message text, one per pass, until a line has no known prefix
 * or no end. The caller gets the values and the number of bytes to skip. For "To: Ann", 0xE3, "Hi"
 * that is "Ann" and 8, and "Hi" stays as text.
 */
#include "qwk/qwke_lines.h"

namespace tarvelo::qwk {

QwkeLines readQwkeLines(std::string_view text)
{
    QwkeLines lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // QWK texts end their lines with 0xE3; converted or hand-made ones with LF
        const std::size_t end = text.find_first_of(std::string_view("\xE3\n", 2), at);
        if (end == std::string_view::npos)
            break;
        std::string_view line = text.substr(at, end - at);
        if (text[end] == '\n' && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::optional<std::string>* field = nullptr;
        std::string_view value;
        for (const auto& [prefix, target] :
             {std::pair<std::string_view, std::optional<std::string>*>{"To: ", &lines.to},
              {"From: ", &lines.from},
              {"Subject: ", &lines.subject}}) {
            if (line.substr(0, prefix.size()) == prefix) {
                field = target;
                value = line.substr(prefix.size());
                break;
            }
        }
        if (!field)
            break;
        *field = std::string(value);
        at = end + 1;
        // Moved on only after a line is accepted, so the line that stops the loop stays in the
        // text.
        lines.length = at;
    }
    return lines;
}

} // namespace tarvelo::qwk
