#pragma once
// The four header lines of the Read Window as texts at their columns. No
// window is needed: the header view and printing paint what this gives.
// Qt-free, so it can join the reading engine.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

// What the header shows of the document.
struct HeaderFacts {
    std::string areaNumber;
    std::string areaTitle;
    bool personalList = false;
    bool repliesList = false;
    std::string date;
    std::uint32_t messageNumber = 0;
    std::string from;
    std::string to;
    std::string subject;
    std::int32_t currentIndex = 0;
    std::uint32_t listLength = 0;
    std::uint16_t flags = 0;
    std::uint8_t previousStatus = 0;
    std::uint8_t currentStatus = 0;
};

HeaderFacts headerFacts(const bluewave::CTarveloDoc& doc);

// One text of a header line. It starts at column × average character
// width + offset pixels; lines are one line height apart.
struct HeaderItem {
    int line = 0; // 0 to 3
    int column = 0;
    int offset = 0;
    std::string text; // CP437

    bool operator==(const HeaderItem&) const = default;
};

std::vector<HeaderItem> headerItems(const HeaderFacts& facts);

} // namespace tarvelo::reading
