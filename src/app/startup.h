#pragma once
// Start-up decisions that need no window.

#include <filesystem>
#include <string>

#include "settings/settings.h"

namespace tarvelo::app {

inline constexpr std::string_view kVersionText = "1.20";

// The first run is told by `Paths` / `Tarvelo Directory` missing from the file.
bool isFirstRun(const settings::Store& store);

// `DefaultMailPath` without its trailing separator; the home folder when it
// is empty.
std::filesystem::path workingFolder(const settings::Store& store,
                                    const std::filesystem::path& home);

// Makes it the current directory; false when it cannot be entered.
bool enterWorkingFolder(const settings::Store& store, const std::filesystem::path& home);

} // namespace tarvelo::app
