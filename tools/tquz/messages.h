/*
 * Fixed message texts as compile-time constants; inline lets all source files that include them
 * share one definition. pack.cpp passes them to fail and failErrno as the reason, together with
 * the path concerned and, where there is one, a libarchive or errno detail.
 */
#pragma once

#include <string_view>

// Every text tquz shows, in one place.
namespace tquz::msg {

// One literal joined from two, each line with its own newline; the other texts carry none.
inline constexpr std::string_view kUsage =
    "usage: tquz ARCHIVE DIR -o       extract every entry into DIR\n"
    "       tquz ARCHIVE FILES -c     add or replace entries (DIR/*.* or one file)\n";

inline constexpr std::string_view kPrefix = "tquz: ";

inline constexpr std::string_view kCannotOpenArchive = "cannot open archive";
inline constexpr std::string_view kCannotReadArchive = "cannot read archive";
inline constexpr std::string_view kCannotWriteArchive = "cannot write archive";
inline constexpr std::string_view kCannotExtract = "cannot extract";
inline constexpr std::string_view kCannotWriteFile = "cannot write file";
inline constexpr std::string_view kCannotMakeFolder = "cannot make folder";
inline constexpr std::string_view kNotAFolder = "not a folder";
inline constexpr std::string_view kCannotEnterFolder = "cannot enter folder";
inline constexpr std::string_view kCannotListFolder = "cannot list folder";
inline constexpr std::string_view kCannotReadFile = "cannot read file";
inline constexpr std::string_view kNotARegularFile = "not a regular file";
inline constexpr std::string_view kFileChanged = "file changed while it was being read";
// Raised when a folder pattern yields no source, for instance when the folder holds only the old
// archive.
inline constexpr std::string_view kNothingToAdd = "no files to add";
inline constexpr std::string_view kCannotMakeTemp = "cannot make a temporary file";
// pack.cpp uses this for a failed rename only; a failed flush or close gives kCannotWriteArchive.
inline constexpr std::string_view kCannotReplace = "cannot replace archive";

inline constexpr std::string_view kRefusedEntry = "refused entry";
inline constexpr std::string_view kNothingExtracted = "nothing extracted";
inline constexpr std::string_view kUnnamedEntry = "entry without a name";
inline constexpr std::string_view kAbsolutePath = "absolute path";
inline constexpr std::string_view kLeadsOutside = "path leads outside the folder";
inline constexpr std::string_view kIsALink = "entry is a link";
inline constexpr std::string_view kNotFileOrFolder = "entry is neither a file nor a folder";

}  // namespace tquz::msg
