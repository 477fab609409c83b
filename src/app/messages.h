#pragma once
// Every text the application shell shows the user.

#include <string>
#include <string_view>

namespace tarvelo::app::text {

inline constexpr std::string_view FileNotFound = "File Not Found";
inline constexpr std::string_view FileNameAlreadyExists = "File Name Already Exists";
inline constexpr std::string_view DeleteSelectedPackets = "Delete Selected Packets ?";
inline constexpr std::string_view CommandFailed = "Command failed.";
inline constexpr std::string_view InternalError = "Internal application error.";
inline constexpr std::string_view CantRecoverWithout = "Can't recover without";
inline constexpr std::string_view UnsavedRepliesFrom = "Unsaved Replies from ";
inline constexpr std::string_view UnsavedRepliesAnd = " and ";
inline constexpr std::string_view UnsavedRepliesQuestion =
    " are in your temp directory.\r\nDo you want to save these replies ?";
inline constexpr std::string_view RecoveryPackFailed =
    "The replies could not be packed; they are kept for the next start: ";
inline constexpr std::string_view ArchiverBusy =
    "Please wait until the archiver has finished.";
inline constexpr std::string_view NothingSelected = "Nothing Selected";
inline constexpr std::string_view NoSelectionMade = "No Selection Made";
inline constexpr std::string_view NoKeyAssigned = "No Key Assigned";

inline std::string notFound(std::string_view path) { return std::string(path) + " Not Found"; }
inline std::string deleteFile(std::string_view path) { return "Delete " + std::string(path); }
// Delete Packets stops at the first file it cannot remove; the user learns which.
inline std::string cannotDeleteFile(std::string_view path)
{
    return std::string(CommandFailed) + "\r\nCannot Delete " + std::string(path);
}
// Assign would otherwise leave one key on two commands, and only the first
// of them would ever run.
inline std::string keyAlreadyAssigned(std::string_view key, std::string_view holder, std::string_view command)
{
    return std::string(key) + " is already assigned to " + std::string(holder) + ".\r\nMove it to "
        + std::string(command) + " ?";
}

} // namespace tarvelo::app::text
