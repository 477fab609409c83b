#pragma once
// The lines of the Messages dialog: one per entry of the window's list, in
// list order. Columns are separated by tabs: read mark, message number,
// from, to, subject, and last the entry's .FTI offset, which the dialog
// keeps beyond its visible width and reads back from the line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

struct MessageListEntry {
    std::uint8_t status = 0; // the .XTI status byte
    std::uint32_t number = 0;
    std::string_view from, to, subject; // CP437
    std::uint32_t offset = 0;
};

// " ", "*" for read, "~" for replied (also when read).
char listMark(std::uint8_t status);

// The entry's line, CP437. From and to are cut to 23 characters, and then
// the line so far to 27 after the from column and to 50 after the to
// column, so a long number narrows the names.
std::string messageListLine(const MessageListEntry& entry);

// The line of every entry of doc's list, in list order. Each file is
// opened once; a list of 100,000 entries is read in one pass.
std::vector<std::string> messageListLines(const bluewave::CTarveloDoc& doc);

// The .FTI offset at the end of a line; nullopt when there is none.
std::optional<std::uint32_t> offsetOfListLine(std::string_view line);

} // namespace tarvelo::reading
