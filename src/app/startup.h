#pragma once
// Start-up decisions that need no window.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "packets/unpack.h"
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

// The packet named on the command line, a relative name taken from the
// folder the program was started in (start-up then moves to the working
// folder); empty when none was named.
std::filesystem::path commandLinePacket(std::string_view given,
                                        const std::filesystem::path& startFolder);

// The command line as one text, the way the packet is named on it: the
// words joined by blanks, blanks around them cut.
std::string commandLineText(int argc, const char* const* argv);

// The unpack of the packet named on the command line, begun before the
// window is made. Nothing on a first run (the Setup that comes first may
// change the folders and archivers) or when no packet file is named.
std::unique_ptr<packets::EarlyUnpack> startCommandLineUnpack(std::string_view given,
                                                             const std::filesystem::path& startFolder,
                                                             const settings::Store& store);

} // namespace tarvelo::app
