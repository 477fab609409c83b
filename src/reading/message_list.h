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

#include "bluewave/doc_files.h"
#include "reading/list_index.h"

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

// The same lines one at a time, each made when it is asked for: the dialog
// shows a page of a list of 65,535, so opening reads only the list index
// and status files. The packet's files stay open; the list is that of doc
// when this was made.
class MessageListRows {
public:
    explicit MessageListRows(const bluewave::CTarveloDoc& doc);

    std::int32_t size() const { return list_.empty() ? 0 : list_.length(); }
    // Row i's .FTI offset, the last column of its line.
    std::uint32_t offset(std::int32_t i) const { return list_.offset(i); }
    // Row i's line, byte for byte messageListLines(doc)[i].
    std::string line(std::int32_t i) const;
    // The first character of row i's line, without reading its record.
    char mark(std::int32_t i) const;

private:
    ListEntries list_;
    std::string status_;
    bluewave::docfile::Fd fti_;
    bluewave::docfile::Fd qwkMessages_;
};

// The .FTI offset at the end of a line; nullopt when there is none.
std::optional<std::uint32_t> offsetOfListLine(std::string_view line);

} // namespace tarvelo::reading
