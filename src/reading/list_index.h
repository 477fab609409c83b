#pragma once
// The list a window steps through: its length is the total of the current
// area record, its entries are the 4-byte .FTI offsets of the window's list
// index file. Without that file the list is the area in file order.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bluewave/doc_files.h"
#include "bluewave/records.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

class ListEntries {
public:
    // Reads the window's list index file once, no further than the list.
    static ListEntries of(const bluewave::CTarveloDoc& doc);

    std::int32_t length() const { return length_; }
    bool empty() const { return length_ <= 0; }
    // Entry i's .FTI offset. An entry the list index file does not hold
    // (a file cut short) falls back to file order, as the display does.
    std::uint32_t offset(std::int32_t i) const;
    std::uint32_t globalNumber(std::int32_t i) const
    {
        return bluewave::globalMessageNumber(offset(i));
    }

private:
    std::int32_t length_ = 0;
    std::uint32_t areaStart_ = 0;
    std::vector<std::uint32_t> fromFile_;
};

// Marked and Search Results windows are told apart by their titles.
bool isMarkedOrSearchResults(const bluewave::CTarveloDoc& doc);

// The list's messages come from a list of its own rather than from the
// records of the current area: the Personal list and the Marked and Search
// Results windows.
bool hasOwnList(const bluewave::CTarveloDoc& doc);

// Offsets as a list index file: 4 bytes each, little-endian.
std::string encodeOffsets(std::span<const std::uint32_t> offsets);
std::vector<std::uint32_t> decodeOffsets(std::string_view bytes);

// Writes the file beside its place and renames it there, so a failed write
// leaves the old list. Never writes through a link.
bool writeListFile(const std::filesystem::path& file, std::span<const std::uint32_t> offsets);
bool writeListFileBytes(const std::filesystem::path& file, std::string_view bytes);

// The number of the message in the sorted and displayed sense: the .FTI
// field for Blue Wave; for a converted QWK packet the full number from the
// QWK header before its text (boards count past 65535).
// qwkMessages is the open Messages.Dat of a converted packet, or invalid.
std::uint32_t messageNumber(const bluewave::FtiRecord& record,
                            const bluewave::docfile::Fd& qwkMessages);
// Messages.Dat of a converted QWK packet opened for reading; invalid for
// a Blue Wave packet.
bluewave::docfile::Fd openQwkMessages(const bluewave::CTarveloDoc& doc);

} // namespace tarvelo::reading
