#pragma once

#include <string>

namespace tquz {

// Adds files to a zip, replacing entries of the same DOS name. files is
// "DIR/*.*" (every regular file directly in DIR) or one file. The new archive
// is written beside the old one and renamed into place; on failure the old
// archive is untouched. Throws Failure.
void addToArchive(const std::string& archivePath, const std::string& files);

}  // namespace tquz
