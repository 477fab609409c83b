#pragma once

#include <string>

namespace tquz {

// Extracts every entry of a zip or LHA archive into dir. Refuses the whole
// archive, writing nothing, when any entry is unsafe. Throws Failure.
void extractArchive(const std::string& archivePath, const std::string& dir);

}  // namespace tquz
