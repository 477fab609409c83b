#pragma once
// Temporary packet and reply directories: the root they live under, the
// clean-up after an archiver, and the sweep of those left by an earlier run.

#include <cstddef>
#include <filesystem>

#include "settings/settings.h"

namespace tarvelo::packets {

// Packet directories are made from this template (the sweep looks for "TQ*.").
inline constexpr const char* kPacketDirTemplate = "TQXXXXXX";

// `Temp Dir`, or the default root when it is empty or absent.
std::filesystem::path temporaryRoot(const settings::Store& store);

// Removes from dir every entry that is not a regular file (links, fifos,
// devices, sub-directories) without following links. False when something
// could not be removed.
bool removeNonRegularEntries(const std::filesystem::path& dir);

// Removes the leftover reply directories ("*.rpy") and packet directories
// ("TQ*.", no extension) under root. Files of those names are left alone, as
// is a directory another running instance holds; a link of those names is
// removed as a link; one that cannot be removed is skipped. Returns how many
// were removed.
std::size_t sweepLeftovers(const std::filesystem::path& root);
std::size_t sweepLeftovers(const settings::Store& store);

} // namespace tarvelo::packets
