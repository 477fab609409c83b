#pragma once
// A message's text read straight from the packet, for the commands that
// take whole messages (export, the ANSI viewer) rather than the prepared
// text of the window, which the edit view limits and breaks at 80 columns.

#include <string>
#include <string_view>

#include "bluewave/doc_files.h"
#include "bluewave/records.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

// .DAT of a Blue Wave packet, Messages.Dat of a converted QWK packet;
// invalid when the packet has none.
bluewave::docfile::Fd openMessageTexts(const bluewave::CTarveloDoc& doc);

// The text as the packet holds it, bounded by the file: a Blue Wave text
// without its leading byte; a QWK text with the padding of its last block
// cut, its QWKE lines taken off, UTF-8 made CP437 and its 0xE3 line
// separators made CR.
std::string packetText(const bluewave::CTarveloDoc& doc, const bluewave::docfile::Fd& texts,
                       const bluewave::FtiRecord& record);

// As the Read Window shows it: CR LF line ends, long lines broken. No
// length limit: that belongs to the edit view.
std::string displayTextOf(std::string_view packetText);

// CR, LF and CR LF each made one CR LF; every other byte as it is, so ANSI
// escape sequences and rows longer than the window stay whole.
std::string crLfLineEnds(std::string_view text);

} // namespace tarvelo::reading
