/*
 * Writes the tear block that closes a reply file and takes it off again when the file is read
 * back. replyFileText joins the lines, signature and block; storedReplyText undoes this in
 * reverse: block, signature, then trailing line ends. The two directions must agree on the layout,
 * so a change to tearBlock needs the same change in the strip functions.
 */
#include "replies/tear_block.h"

#include <algorithm>
#include <optional>

#include "upload/upload_records.h"

namespace tarvelo::replies {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kTaglineLead = "... ";
constexpr std::string_view kQwkTearLine = "\r\n---\r\n";
constexpr std::string_view kQwkMarker = " * TQ ";
constexpr std::string_view kMarkerSeparator = " * ";

// The start of the line after the CR at cr (its LF skipped).
std::size_t lineAfter(std::string_view text, std::size_t cr)
{
    std::size_t at = cr + 1;
    if (at < text.size() && text[at] == '\n')
        ++at;
    return at;
}

// The text cut at the CR that starts a product line, when its last line is one.
std::optional<std::string_view> withoutProductLine(std::string_view text)
{
    const std::size_t cr = text.rfind('\r');
    if (cr == std::string_view::npos)
        return std::nullopt;
    // The name must have something before it on the line, as productLine puts " * " there. A line
    // that begins with the name counts as ordinary text.
    const std::size_t found = text.substr(lineAfter(text, cr)).find(upload::kProductName);
    if (found == std::string_view::npos || found == 0)
        return std::nullopt;
    return text.substr(0, cr);
}

// Works back from the last CR. A final "..." line is the tagline, and the line above it is then
// tested for the product name; if that test fails, only the tagline line is removed.
StoredText stripBlueWave(std::string_view text)
{
    StoredText out{std::string(text), {}};
    const std::size_t cr = text.rfind('\r');
    if (cr == std::string_view::npos)
        return out;
    const std::string_view last = text.substr(lineAfter(text, cr));
    std::string_view body = text;
    if (last.starts_with("...")) {
        out.tagline = std::string(last.substr(std::min(last.size(), kTaglineLead.size())));
        body = text.substr(0, cr);
    } else if (last.empty()) {
        // no tagline: the product line ends with CR LF
        if (const auto cut = withoutProductLine(text.substr(0, cr))) {
            out.text = std::string(*cut);
            return out;
        }
        return out;
    }
    out.text = std::string(withoutProductLine(body).value_or(body));
    return out;
}

StoredText stripQwk(std::string_view text)
{
    StoredText out{std::string(text), {}};
    // The last match is taken, so a "---" line in the reply's own text is left alone when a real
    // block follows.
    const std::size_t tear = text.rfind(kQwkTearLine);
    if (tear == std::string_view::npos)
        return out;
    std::string_view marker = text.substr(tear + kQwkTearLine.size());
    // Drops line ends and other control bytes after the marker; a line end still inside it then
    // means that more text follows.
    while (!marker.empty() && static_cast<unsigned char>(marker.back()) < 32)
        marker.remove_suffix(1);
    // only the last line of the text is a tear block's marker line
    if (marker.find_first_of("\r\n") != std::string_view::npos)
        return out;
    out.text = std::string(text.substr(0, tear));
    // " * TQ  * Hello" becomes "TQ  * Hello"; the next separator is at 3, and "Hello" follows it.
    // With a different marker the block is still removed, but the tagline stays empty.
    marker = marker.substr(std::min(marker.size(), kMarkerSeparator.size()));
    if (marker.starts_with("TQ ")) {
        const std::size_t separator = marker.find(kMarkerSeparator);
        if (separator != std::string_view::npos)
            out.tagline = std::string(marker.substr(separator + kMarkerSeparator.size()));
    }
    return out;
}

} // namespace

std::string productLine()
{
    return " * " + std::string(upload::kProductName) + " " + std::string(upload::kProductVersion) +
           " *";
}

std::string tearBlock(PacketKind kind, std::string_view tagline)
{
    std::string out(kCrLf);
    if (kind == PacketKind::BlueWave) {
        out += productLine();
        out += kCrLf;
        if (!tagline.empty()) {
            out += kTaglineLead;
            out += tagline;
        }
        return out;
    }
    out += "---";
    out += kCrLf;
    std::string marker = std::string(kQwkMarker) + std::string(kMarkerSeparator) + std::string(tagline);
    // The limit covers the whole marker line, so a long tagline loses its end.
    out += marker.substr(0, kQwkMarkerWidth);
    return out;
}

std::string replyFileText(const std::vector<std::string>& lines, std::string_view signature,
                          PacketKind kind, std::string_view tagline)
{
    std::string out;
    for (const std::string& line : lines) {
        out += std::string_view(line).substr(0, kSavedLineWidth);
        out += kCrLf;
    }
    if (!signature.empty()) {
        out += kCrLf;
        out += signature;
    }
    // The block starts with its own CR LF, which leaves an empty line after the last text line.
    out += tearBlock(kind, tagline);
    return out;
}

StoredText stripTearBlock(std::string_view text, PacketKind kind)
{
    return kind == PacketKind::BlueWave ? stripBlueWave(text) : stripQwk(text);
}

std::string dropTrailingLineEnds(std::string_view text)
{
    while (text.ends_with(kCrLf))
        text.remove_suffix(kCrLf.size());
    return std::string(text);
}

StoredText storedReplyText(std::string_view fileText, PacketKind kind, std::string_view signature)
{
    StoredText stored = stripTearBlock(fileText, kind);
    // Compared before trailing line ends are dropped, because a signature may end with CR LF
    // itself and would no longer match.
    if (!signature.empty() && std::string_view(stored.text).ends_with(signature))
        stored.text.resize(stored.text.size() - signature.size());
    // Removes the empty lines that replyFileText put in, and with them any the reply itself ended
    // with.
    stored.text = dropTrailingLineEnds(stored.text);
    return stored;
}

} // namespace tarvelo::replies
