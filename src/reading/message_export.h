#pragma once
// Messages written out as text: the four header lines, an empty line, the
// text as the Read Window shows it, and a rule of 79 hyphens; CR LF line
// ends, CP437 (the caller writes the file).

#include <cstdint>
#include <span>
#include <string>

#include "bluewave/records.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

struct ExportedMessage {
    std::string areaNumber;
    std::string areaTitle;
    bluewave::FtiRecord header;
    std::uint32_t number = 0; // the full number of a converted QWK message
    std::string text;         // CR LF line ends
};

// One message's block, ending in the rule and its line end.
std::string messageExportText(const ExportedMessage& message);

// The message the window shows, as it shows it.
ExportedMessage shownMessage(const bluewave::CTarveloDoc& doc);

// The blocks of the packet's messages at these .FTI offsets, in that order,
// each under its own area. Reading them marks nothing read.
std::string messagesExportText(const bluewave::CTarveloDoc& doc,
                               std::span<const std::uint32_t> offsets);

// The file name the export offers first: the area number and ".TXT".
std::string exportFileName(const bluewave::CTarveloDoc& doc);

} // namespace tarvelo::reading
