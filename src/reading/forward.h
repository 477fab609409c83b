#pragma once
// Forward: the message shown, whole and quoted, as the text of a new
// message in another area of the packet.

#include <string>
#include <string_view>
#include <vector>

#include "bluewave/records.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}
namespace tarvelo::settings {
class Store;
}

namespace tarvelo::reading {

// The .INF areas a message can go to, in .INF order: every area with a
// number, but no read-only area of a QWK packet.
std::vector<bluewave::InfArea> forwardAreas(const bluewave::CTarveloDoc& doc);

// The area as the Forwarded line names it: its title, else its echo tag,
// else its number.
std::string forwardAreaName(const bluewave::InfArea& area);

// format with %1 the area, %2 the sender, %3 the date put in; %% is a
// percent sign.
std::string forwardedFromLine(std::string_view format, std::string_view area,
                              std::string_view from, std::string_view date);

// The line, then every line quoted as a reply quotes. A reply's quote cuts
// what does not fit its width; a forward breaks such lines instead, so no
// word of the message is lost.
std::string forwardText(std::string_view fromLine, const std::vector<std::string>& lines,
                        std::string_view prefix);

struct ForwardedMessage {
    bluewave::InfArea area;
    bluewave::MixRecord areaIndex; // all zeros when the area has no messages
    std::string subject;
    std::string text; // CP437, CR LF
};

// The message shown in doc (its lines as the window shows them) for the
// target area; the quote prefix from the settings, as a reply's.
ForwardedMessage forwardMessage(const bluewave::CTarveloDoc& doc, const bluewave::InfArea& target,
                                const std::vector<std::string>& lines,
                                std::string_view fromLineFormat, const settings::Store& store);

} // namespace tarvelo::reading
