#pragma once
// Taglines: the tagline file, its macros, the list the header form offers,
// the random choice for a new reply, and the Tag Line dialog's search of a
// message for a tagline. Text is CP437; the user's files may be UTF-8.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/doc_hooks.h"

namespace tarvelo::settings {
class Store;
}

namespace tarvelo::replies {

using bluewave::PacketKind;

// Tagline and pick-list files are read in pieces of this many characters.
inline constexpr std::size_t kListPieceWidth = 79;
// The Tag field's limit, and where listed taglines are cut.
inline constexpr std::size_t kBlueWaveTaglineWidth = 70;
inline constexpr std::size_t kQwkTaglineWidth = 57;
// The random source gives 0 to this.
inline constexpr int kRandomMax = 32767;

std::size_t taglineWidth(PacketKind kind);

// The lines of a user text file as the old text mode read them: CR LF made
// LF, pieces of at most 79 characters, each cut at its first CR or LF.
// UTF-8 bytes are turned into CP437; any other bytes are CP437 already.
std::vector<std::string> readListPieces(std::string_view fileBytes);

// The taglines of a tagline file, in file order: empty pieces, "[COMMENT]"
// and "[HANCOCK]" lines (any case) and lines starting with ";" left out.
std::vector<std::string> parseTaglines(std::string_view fileBytes);

// Non-empty pieces of a pick-list file (To, Subject).
std::vector<std::string> parsePickList(std::string_view fileBytes);

// "15 Dec 95": day without leading zero, month abbreviation, two-digit year.
std::string taglineDate(const std::tm& now);

// @N@ @LN@ @FN@ @D@ @DD@ @DM@ @DY@ @T@, each at its first occurrence.
std::string expandTaglineMacros(std::string_view line, std::string_view toName,
                                const std::tm& now);

// The Tag list: every tagline expanded and cut to the packet kind's width,
// sorted as the combo box sorts (letters without regard to case).
std::vector<std::string> buildTagList(const std::vector<std::string>& taglines,
                                      std::string_view toName, PacketKind kind,
                                      const std::tm& now);

// count x r / 32767, at most count - 1. count must be above 0.
std::size_t randomTagIndex(std::size_t count, int r);

// The file named by "TagLineFile" (empty: none), and the name the Tag Line
// dialog uses, which falls back to "TagLines.txt" when the key is absent.
std::filesystem::path taglineFile(const settings::Store& store);
std::filesystem::path tagLineDialogFile(const settings::Store& store);

// The whole file, nullopt when it cannot be read.
std::optional<std::string> readUserFile(const std::filesystem::path& file);

// Appends the CP437 line and CR LF (creating the file). A file that is
// UTF-8 (or empty, or new) gets the line as UTF-8 so it stays readable as
// one; an older CP437 file gets CP437. False when nothing could be written.
bool appendToUserFile(const std::filesystem::path& file, std::string_view line);

// One Search of the Tag Line dialog over the text of a message.
struct TaglineSearch {
    std::optional<std::string> candidate; // the edit field's new text, if any
    std::string rest;                     // where the next Search continues
};
TaglineSearch searchTagline(std::string_view text);

} // namespace tarvelo::replies
