#include "bluewave/text_wrap.h"

namespace tarvelo::bluewave {

std::string normalizeLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    bool afterCr = false;
    for (const char c : text) {
        if (c == kSoftLineEnd)
            continue;
        if (c == '\n') {
            if (!afterCr)
                out += "\r\n";
            afterCr = false;
            continue;
        }
        if (c == '\r')
            out += "\r\n";
        else
            out += c;
        afterCr = c == '\r';
    }
    return out;
}

namespace {

bool isBreakCharacter(char c)
{
    return kBreakCharacters.find(c) != std::string_view::npos;
}

// A piece is a line up to (not including) its CR, with the LF that began it.
void appendBroken(std::string& out, std::string_view piece)
{
    while (piece.size() > kLineLimit) {
        std::size_t k = kBreakWindowEnd;
        for (std::size_t i = kBreakWindowEnd + 1; i-- > 0;) {
            if (isBreakCharacter(piece[i])) {
                k = i;
                break;
            }
        }
        out.append(piece.substr(0, k + 1));
        out += "\r\n";
        piece.remove_prefix(k + 1);
    }
    out.append(piece);
}

} // namespace

std::string wrapLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    std::size_t start = 0;
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
         cr = text.find('\r', start)) {
        appendBroken(out, text.substr(start, cr - start));
        out += '\r';
        start = cr + 1;
    }
    out.append(text.substr(start));
    return out;
}

} // namespace tarvelo::bluewave
