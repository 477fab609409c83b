/*
 * Builds the plain-text form of a reply and appends it to a user's file. The document is first
 * copied into an ExportedReply, whose header lines, text lines and closing rule are then joined
 * with CR LF. The date is passed separately, so the text functions depend on their arguments
 * alone.
 */
#include "replies/reply_export.h"

#include <cstdio>

#include "replies/rep_doc.h"
#include "replies/taglines.h"

namespace tarvelo::replies {

namespace {

constexpr std::size_t kAreaWidth = 36;
constexpr std::size_t kLineWidth = 56;
constexpr std::size_t kRuleWidth = 79;
// A record date this small was never set by a save.
constexpr std::uint32_t kUnsavedDate = 100;

// Cuts as well as pads, so what is added afterwards starts at a fixed column.
std::string fitted(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

} // namespace

std::vector<std::string> replyHeaderLines(const ExportedReply& reply, const std::tm& date)
{
    const upload::UplRecord& r = reply.record;
    char when[32];
    // Two-digit years, as the reply files have them since 2000.
    std::snprintf(when, sizeof when, "%02d-%02d-%02d  %02d:%02d", date.tm_mon + 1, date.tm_mday,
                  date.tm_year % 100, date.tm_hour, date.tm_min);
    // A long name is cut at 56 characters, which keeps PVT at the same column.
    std::string to = fitted("To      : " + r.to(), kLineWidth);
    if (r.msgAttr() & upload::msg_attr::kPrivate)
        to += "PVT";
    // The area part takes exactly 36 characters, so a long title loses its end and "(Reply)"
    // before it can move the date. With the 15 characters of the date that makes 51, padded to 56.
    return {
        fitted(fitted("Area # " + reply.areaNumber + "  " + reply.areaTitle + "  (Reply)", kAreaWidth) + when,
               kLineWidth),
        "From    : " + r.from(),
        std::move(to),
        "Subj    : " + r.subject(),
    };
}

std::string replyExportText(const ExportedReply& reply, const std::tm& date)
{
    std::string out;
    for (const std::string& line : replyHeaderLines(reply, date))
        out += line + "\r\n";
    out += "\r\n";
    for (const std::string& line : reply.lines)
        out += line + "\r\n";
    out += std::string(kRuleWidth, '-') + "\r\n";
    return out;
}

ExportedReply exportedReplyOf(const CBWRepDoc& doc)
{
    ExportedReply reply;
    const std::string& areaText = doc.areaText();
    reply.areaNumber = areaNumberOf(areaText);
    // The title starts two characters after the number; shorter text leaves it empty and never
    // reaches substr.
    if (areaText.size() > reply.areaNumber.size() + 2)
        reply.areaTitle = areaText.substr(reply.areaNumber.size() + 2);
    reply.record = doc.record();
    reply.lines = doc.textPane().displayLines();
    return reply;
}

std::tm replyDate(const CBWRepDoc& doc)
{
    const std::uint32_t date = doc.record().date();
    return doc.localTime(date < kUnsavedDate ? doc.currentTime() : date);
}

bool exportReply(const CBWRepDoc& doc, const std::filesystem::path& file)
{
    // The block ends with the rule's CR LF, so there are two characters to take off.
    std::string block = replyExportText(exportedReplyOf(doc), replyDate(doc));
    // the append adds the last line end itself
    block.resize(block.size() - 2);
    return appendToUserFile(file, block);
}

} // namespace tarvelo::replies
