#pragma once
// Carbon-copy names: the address files the Carbon Copy dialog opens and
// saves, and "CCList.txt" in the reply directory, one name a line.
// Names are CP437; the files are written as UTF-8 and read as UTF-8 when
// they are valid UTF-8, else as CP437.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::replies {

inline constexpr std::string_view kCcListName = "CCList.txt";
inline constexpr std::string_view kDefaultAddressFileName = "CCList.TXT";
// The dialog's edit field takes this many characters ...
inline constexpr std::size_t kCcNameWidth = 79;
// ... a file line is read with at most this many ...
inline constexpr std::size_t kCcLineWidth = 99;
// ... and a copy's To field takes this many.
inline constexpr std::size_t kCcToWidth = 35;

// Names of one character or less are never listed.
bool isListableName(std::string_view name);

// The listable lines of a name file, each cut to 99 characters.
std::vector<std::string> parseNameFile(std::string_view fileBytes);
// nullopt when the file cannot be read.
std::optional<std::vector<std::string>> readNameFile(const std::filesystem::path& file);
// One name and CR LF a line, written beside the file and renamed over it.
bool writeNameFile(const std::filesystem::path& file, const std::vector<std::string>& names);

// "CCList.txt" of the reply directory, under the spelling already there.
std::filesystem::path ccListFile(const std::filesystem::path& replyDirectory);

} // namespace tarvelo::replies
