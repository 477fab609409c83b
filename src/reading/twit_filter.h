#pragma once
// Twit filters: lists of names and subjects the user does not want to see.
// The settings name one text file per field (`ToFilter`, `FromFilter`,
// `SubjectFilter`); a message is passed over when its field equals a line
// of the file, letter case aside. Each move loads the files afresh, so an
// edited list counts from the next move on.

#include <string>
#include <vector>

#include "bluewave/records.h"
#include "settings/settings.h"

namespace tarvelo::reading {

class TwitFilter {
public:
    // Reads the three files now; one that is not set or cannot be read
    // filters nothing.
    explicit TwitFilter(const settings::Store& store);

    bool isFiltered(const bluewave::FtiRecord& record) const;
    bool empty() const { return to_.empty() && from_.empty() && subject_.empty(); }

    // The entries of one filter file: one a line, CR LF read as LF, empty
    // lines left out (a blank line would hide every message with an empty
    // field). UTF-8 when the whole file is valid UTF-8, else CP437 as it stands.
    static std::vector<std::string> readEntries(const std::string& path);

private:
    std::vector<std::string> to_, from_, subject_;
};

// One test with the lists as they are on disk now.
bool isFiltered(const settings::Store& store, const bluewave::FtiRecord& record);

} // namespace tarvelo::reading
