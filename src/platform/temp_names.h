#pragma once
// Temporary names from templates ending in six 'X' ("TQXXXXXX", "IDXXXXXX").

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::platform {

// A name from the template that no entry of dir has, compared without regard
// to case. The X's become upper-case letters and digits (valid in DOS names).
// nullopt when the template has no six trailing X's or no free name was found.
std::optional<std::string> uniqueTempName(const std::filesystem::path& dir,
                                          std::string_view templ);

// The same, trying the names in order from the start-th one (base 36, wrapping)
// instead of from a random one; lets tests know which name comes first.
std::optional<std::string> uniqueTempNameFrom(const std::filesystem::path& dir,
                                              std::string_view templ, std::uint64_t start);

// Makes dir/<unique name> atomically with mode 0700 and returns its path.
std::optional<std::filesystem::path> makeTempDirectory(const std::filesystem::path& dir,
                                                       std::string_view templ);

// Makes a directory with mode 0700 (parents too). False when it cannot be made
// or the path is a link, not a directory, or a directory of another user (in
// a shared Temp Dir such as /tmp anyone may have made it first).
bool makePrivateDirectory(const std::filesystem::path& dir);

// A directory, not a link, that belongs to this user.
bool isOwnDirectory(const std::filesystem::path& dir);

// The default temporary root: $TEMP when set and not empty, else a private
// per-user folder (mode 0700) under the system temporary directory, created on
// demand and refused when it is a link or owned by someone else.
std::filesystem::path defaultTempRoot();

// Removes a directory tree without following links (a link is removed, never
// its target). False when something could not be removed.
bool removeTree(const std::filesystem::path& dir);

} // namespace tarvelo::platform
