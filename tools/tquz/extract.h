#pragma once

#include <string>

namespace tquz {

// Who reads the bytes of zip entries: the fast path with libarchive behind it,
// or libarchive alone (the tests hold the two against each other).
enum class EntryData { Fast, LibarchiveOnly };

// Extracts every entry of a zip or LHA archive into dir. Refuses the whole
// archive, writing nothing, when any entry is unsafe. Throws Failure.
void extractArchive(const std::string& archivePath, const std::string& dir, EntryData entryData = EntryData::Fast);

}  // namespace tquz
