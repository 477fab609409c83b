/*
 * Turns the message shown into the contents of a new message for another area, without storing
 * anything itself. forwardMessage takes sender, subject and date from the document's current
 * position, fills the format line through forwardAreaName and forwardedFromLine, and hands that
 * line, the message lines and the expanded prefix to forwardText, which breaks long lines before
 * they are quoted. forwardAreas stands apart and lists the areas that can serve as the target.
 */
#include "reading/forward.h"

#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "replies/display_lines.h"
#include "replies/quoting.h"

namespace tarvelo::reading {

namespace {

std::string_view trimmedRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Pieces of at most width characters, broken after the last blank that
// allows it; the blanks at a break are dropped.
void appendBroken(std::vector<std::string>& out, std::string_view line, std::size_t width)
{
    line = trimmedRight(line);
    // A width of 0 means the prefix leaves no room. The line then stays whole, because the loop
    // below would cut nothing off and never end. An empty line still gives one empty piece, so
    // paragraph gaps survive.
    if (width == 0 || line.size() <= width) {
        out.emplace_back(line);
        return;
    }
    while (line.size() > width) {
        // The search starts at width itself, so a word ending exactly there still fits: with width
        // 5, "hello world" is cut at 5 into "hello" and "world". Without a usable blank the word
        // is split, "abcdefgh" into "abcde" and "fgh".
        std::size_t cut = line.rfind(' ', width);
        if (cut == std::string_view::npos || cut == 0)
            cut = width;
        out.emplace_back(trimmedRight(line.substr(0, cut)));
        line.remove_prefix(cut);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
    }
    if (!line.empty())
        out.emplace_back(line);
}

} // namespace

std::vector<bluewave::InfArea> forwardAreas(const bluewave::CTarveloDoc& doc)
{
    // Of a QWK packet the conversion marks the areas the board takes
    // messages in; the others are read-only and the Write Window refuses them.
    const bool postOnly = doc.packetKind() == bluewave::PacketKind::Qwk;
    std::vector<bluewave::InfArea> areas;
    if (const auto inf = bluewave::readInf(doc.packetFile(".INF"))) {
        for (const bluewave::InfArea& area : inf->areas)
            if (!area.areaNumber().empty() &&
                (!postOnly || (area.flags() & bluewave::area_flag::kPost)))
                areas.push_back(area);
    }
    return areas;
}

std::string forwardAreaName(const bluewave::InfArea& area)
{
    if (std::string title = area.title(); !title.empty())
        return title;
    if (std::string tag = area.echoTag(); !tag.empty())
        return tag;
    return area.areaNumber();
}

std::string forwardedFromLine(std::string_view format, std::string_view area,
                              std::string_view from, std::string_view date)
{
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A percent sign at the end sees '\0' here and is copied as it stands, as is one before
        // any other character, such as %4. Inserted text is not scanned again, so a "%2" in an
        // area name stays literal.
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (format[i] != '%' || (next != '1' && next != '2' && next != '3' && next != '%')) {
            out += format[i];
            continue;
        }
        ++i;
        if (next == '1')
            out += area;
        else if (next == '2')
            out += from;
        else if (next == '3')
            out += date;
        else
            out += '%';
    }
    return out;
}

std::string forwardText(std::string_view fromLine, const std::vector<std::string>& lines,
                        std::string_view prefix)
{
    // Prefix and text together must fit kQuoteWidth. The comparison keeps the unsigned subtraction
    // from wrapping when the prefix is that wide or wider.
    const std::size_t width =
        prefix.size() < replies::kQuoteWidth ? replies::kQuoteWidth - prefix.size() : 0;
    std::vector<std::string> broken;
    for (const std::string& line : lines)
        appendBroken(broken, line, width);
    const std::string header = std::string(fromLine) + "\r\n";
    return replies::buildQuote(replies::LineList(std::move(broken)), prefix, header);
}

ForwardedMessage forwardMessage(const bluewave::CTarveloDoc& doc, const bluewave::InfArea& target,
                                const std::vector<std::string>& lines,
                                std::string_view fromLineFormat, const settings::Store& store)
{
    const auto& pos = doc.position();
    const std::string from = pos.header.from();
    ForwardedMessage message;
    message.area = target;
    message.areaIndex = bluewave::readMixFor(doc.packetFile(".MIX"), target.areaNumber())
                            .value_or(bluewave::MixRecord{});
    message.subject = pos.header.subject();
    // The area named here is the one the message comes from, not the target.
    const std::string line = forwardedFromLine(fromLineFormat, forwardAreaName(pos.areaInfo), from,
                                               pos.header.date());
    const std::string prefix =
        replies::expandQuotePrefix(replies::quotePrefixSetting(store), from);
    message.text = forwardText(line, lines, prefix);
    return message;
}

} // namespace tarvelo::reading
