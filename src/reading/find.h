#pragma once
// Find: the messages of the current list whose header fields or text
// contain a phrase, letter case aside.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

// The `Attributes` bits, which are also the check boxes of the Find dialog.
namespace find_in {
inline constexpr int kFrom = 1;
inline constexpr int kTo = 2;
inline constexpr int kSubject = 4;
inline constexpr int kText = 8;
// Every area of the packet in .MIX order, whatever list the window shows.
inline constexpr int kAllAreas = 16;
} // namespace find_in

// The non-empty texts of Last1 ... Last10, most recent first.
std::vector<std::string> findHistory(const settings::Store& store);
int findAttributes(const settings::Store& store);
// What OK in the Find dialog keeps: a new non-empty phrase goes in front
// of the history (an old one stays where it is), the check boxes in
// `Attributes`.
void rememberFind(settings::Store& store, const std::string& phrase, int attributes);

// .FTI offsets of the matching messages. The phrase is CP437; fields are
// tested in the order To, From, Subject, Text and the first hit counts.
// An area is searched in file order; the Personal list and the Marked and
// Search Results windows in their own order. The Replies list holds no
// packet messages and finds nothing, unless every area is searched.
std::vector<std::uint32_t> findMatches(const bluewave::CTarveloDoc& doc,
                                       std::string_view phraseCp437, int attributes);

} // namespace tarvelo::reading
