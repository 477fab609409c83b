#pragma once
// File and directory helpers. Packets come from DOS, so every name the program
// looks for is matched without regard to case.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::platform {

enum class EntryKind { File, Directory };

// DOS wildcard match, ASCII case-insensitive: '*' and '?' as in DOS, and a
// pattern ending in "." ("TQ*.") matches only names without an extension.
// "*.*" matches every name.
bool matchesDosPattern(std::string_view name, std::string_view pattern);

// Names (not paths) in dir that match the pattern and are regular files or
// directories as asked; links and the directory lock file are never reported
// (a packet may carry links; the lock file is ours, not the packet's). Sorted by a case-insensitive
// comparison, then bytewise, so the order is the same on every machine.
std::vector<std::string> findEntries(const std::filesystem::path& dir,
                                     std::string_view pattern, EntryKind kind);

// The path of the entry of dir whose name equals name without regard to case
// (an exact match wins, else the first in findEntries order), or nullopt.
// Links are not found; a name that is not a plain file name finds nothing.
std::optional<std::filesystem::path> findNoCase(const std::filesystem::path& dir,
                                                std::string_view name,
                                                EntryKind kind = EntryKind::File);

// The same for a whole path: its last component is looked up without regard
// to case in its directory. Returns the real path, or nullopt.
std::optional<std::filesystem::path> resolveNoCase(const std::filesystem::path& path,
                                                   EntryKind kind = EntryKind::File);

// A regular file exists at path (last component found without regard to case).
bool fileExists(const std::filesystem::path& path);

// Size of that file, 0 when there is none.
std::uint64_t fileSize(const std::filesystem::path& path);

// dir + native separator + name (no doubled separator).
std::filesystem::path joinPath(const std::filesystem::path& dir, std::string_view name);

// Folder setting rule: a separator is appended unless the text is empty or
// already ends in one.
std::string withFolderSeparator(std::string folder);

// A name that came from outside data may be joined to a directory only when
// this holds: not empty, no '/' or '\\', not "." or "..", no NUL.
bool isPlainFileName(std::string_view name);

// Last path component after the native separator (titles, dialogs).
std::string fileNameOf(std::string_view path);

// Writes bytes to a new file beside path, flushes it and renames it over path,
// so a reader sees the old or the new file, never a part of one. An existing
// file's mode is kept. False, with path unchanged, when any step failed.
bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Writes every byte to the open descriptor, going on after an interrupted
// or partial write; false on an error.
bool writeAllToFd(int fd, std::string_view bytes);

} // namespace tarvelo::platform
