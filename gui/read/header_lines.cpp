/*
 * Turns the document's current position into the texts of a message header in two steps.
 * headerFacts copies the values out of the document, then headerItems places them as texts with a
 * line, a column and a pixel offset. The second step works from the copied facts alone. Nothing
 * here measures or paints, so the same items serve the screen and the printer.
 */
#include "read/header_lines.h"

#include "bluewave/tarvelo_doc.h"

namespace tarvelo::reading {

namespace {

constexpr std::size_t kTitleWidth = 20;
// A pixel offset, while the constants below count average character widths: the colon starts 8
// widths plus 3 pixels from the left.
constexpr int kMargin = 3;
constexpr int kColonColumn = 8;
constexpr int kValueColumn = 10;
constexpr int kDateColumn = 36;
constexpr int kPositionColumn = 50;
constexpr int kNumberColumn = 60;

constexpr std::uint16_t kFlagPrivate = 0x0001;
constexpr std::uint16_t kFlagReceived = 0x0004;
constexpr std::uint8_t kStatusRead = 0x01;
constexpr std::uint8_t kStatusReplied = 0x02;

std::string areaText(const HeaderFacts& f)
{
    // A title of 20 bytes or fewer is kept whole, and an empty one is no error for substr at 0.
    std::string text = "Area # " + f.areaNumber + "  " + f.areaTitle.substr(0, kTitleWidth);
    if (f.personalList)
        text += " (P)";
    if (f.repliesList)
        text += " (R)";
    return text;
}

std::string statusText(const HeaderFacts& f)
{
    // The words carry their own trailing space: the read bit alone gives "READ ", no bits give an
    // empty text, which headerItems leaves out.
    std::string text;
    if (f.flags & kFlagPrivate)
        text += "PVT ";
    if (f.flags & kFlagReceived)
        text += "RCVD ";
    if (f.previousStatus & kStatusRead)
        text += "READ ";
    if (f.currentStatus & kStatusReplied)
        text += "REPLIED";
    return text;
}

void addField(std::vector<HeaderItem>& items, int line, std::string label, std::string value)
{
    items.push_back({line, 0, kMargin, std::move(label)});
    items.push_back({line, kColonColumn, kMargin, ":"});
    items.push_back({line, kValueColumn, kMargin, std::move(value)});
}

} // namespace

HeaderFacts headerFacts(const bluewave::CTarveloDoc& doc)
{
    const auto& pos = doc.position();
    HeaderFacts f;
    f.areaNumber = pos.areaInfo.areaNumber();
    f.areaTitle = pos.areaInfo.title();
    f.personalList = pos.personalList;
    f.repliesList = pos.repliesList;
    f.date = pos.header.date();
    // A stored reply's text offset points into the .UPL, not Messages.Dat.
    f.messageNumber = pos.repliesList ? pos.header.msgNumber() : doc.fullMessageNumber();
    f.from = pos.header.from();
    f.to = pos.header.to();
    f.subject = pos.header.subject();
    f.currentIndex = pos.currentIndex;
    f.listLength = pos.area.total();
    f.flags = pos.header.flags();
    f.previousStatus = pos.previousStatus.status();
    f.currentStatus = pos.currentStatus.status();
    return f;
}

std::vector<HeaderItem> headerItems(const HeaderFacts& f)
{
    std::vector<HeaderItem> items;
    items.push_back({0, 0, kMargin, areaText(f)});
    items.push_back({0, kDateColumn, 0, f.date});
    items.push_back({0, kNumberColumn, 0, "Message # " + std::to_string(f.messageNumber)});

    addField(items, 1, "From", f.from);
    // A negative index means no place in the list to show, so the item is left out.
    if (f.currentIndex >= 0) {
        // The index counts from 0, the display from 1: index 4 of 20 shows as 5. An empty list
        // shows 0. Widening to 64 bits first keeps the addition from overflowing.
        const std::int64_t shown = f.listLength == 0 ? 0 : std::int64_t{f.currentIndex} + 1;
        items.push_back({1, kPositionColumn, 0,
                         "# " + std::to_string(shown) + "  Of  " + std::to_string(f.listLength)});
    }

    addField(items, 2, "To", f.to);
    if (std::string status = statusText(f); !status.empty())
        items.push_back({2, kPositionColumn, 0, std::move(status)});

    addField(items, 3, "Subj", f.subject);
    return items;
}

} // namespace tarvelo::reading
