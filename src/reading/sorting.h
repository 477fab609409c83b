#pragma once
// Sorting decides the order in which a window steps through its list: it
// writes the window's list index file from the messages' keys.

#include <cstdint>
#include <string>
#include <string_view>

#include "bluewave/records.h"
#include "platform/prompter.h"
#include "settings/settings.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

// The document's sort mode; the menu commands 50022, 50024, 50021, 50023
// set 0 to 3, 4 comes only from `DefaultSort`.
enum SortMode : std::int16_t {
    kSortNone = -1,
    kSortNumber = 0,
    kSortTo = 1,
    kSortFrom = 2,
    kSortSubject = 3,
    kSortDate = 4,
};

inline constexpr std::size_t kSortKeyLength = 28;

// "re: ", then "re:", then "(R)" taken off the front, letter case aside.
std::string stripReplyPrefixes(std::string_view subject);

// The key of one record: "%8u" of the number, or the first 28 characters of
// to, from, subject (prefixes stripped) or date.
std::string sortKey(const bluewave::FtiRecord& record, int mode, std::uint32_t number);

// Key order: CP437 letter case folded, then bytes; equal keys keep .FTI order.
bool keyLess(std::string_view keyA, std::uint32_t offsetA, std::string_view keyB,
             std::uint32_t offsetB);

// Sorts the current list and rewrites the window's list index file. In the
// Personal and Replies lists, and for a mode outside 0 to 4, nothing happens
// and the answer is true. A Marked or Search Results window sorts its own
// list; any other window the area's records. On success the document's
// sort mode and `DefaultSort` become mode; on failure the user was told
// and the old list and mode stay.
bool sortArea(bluewave::CTarveloDoc& doc, int mode, settings::Store& store,
              platform::Prompter& prompter);
// The same for the records of the current area whatever the window, as
// entering an area needs it (a Marked window may step into an area).
bool sortAreaRecords(bluewave::CTarveloDoc& doc, int mode, settings::Store& store,
                     platform::Prompter& prompter);

} // namespace tarvelo::reading
