#pragma once
// Every text the packet document shows the user.

#include <string>
#include <string_view>

namespace tarvelo::bluewave::text {

inline constexpr std::string_view CannotCreateTempFile = "Can Not Create Temp File";
inline constexpr std::string_view CannotCreateTempDirectory = "Can Not Create Temp Directory";
inline constexpr std::string_view CantFind = "Can't Find ";
inline constexpr std::string_view SaveLastReadPointers = "Save Last Read Pointers ?";
inline constexpr std::string_view DeletePacket = "Delete Packet ?";
inline constexpr std::string_view SaveReplies = "Save Replies ?";
inline constexpr std::string_view ErrorSavingReplies = "Error Saving Replies";
inline constexpr std::string_view NoReplyDirDefined = "No Reply Dir Defined";
inline constexpr std::string_view NoRepliesToSave = "No Replies To Save";
inline constexpr std::string_view CannotDelete = "Cannot Delete";
inline constexpr std::string_view CannotRemove = "Cannot Remove";
inline constexpr std::string_view ErrorInReplyFile = "Error In Reply File";
// String 156; the spelling and the limit it names are the old program's.
inline constexpr std::string_view TextOverLimit =
    "Message Text is over 30,000 character limit. Trunate to 30,000 ?";
// String 111: what a list without messages shows.
inline constexpr std::string_view EmptyArea = "\r\n\r\n          No Messages In This Area";

// Texts of this program's own for cases the old one did not report.
inline constexpr std::string_view QwkConversionMissing =
    "Qwk Packets Can Not Be Converted In This Version";
inline constexpr std::string_view ReplyDirectoryInUse = "Reply Directory In Use";
// Nothing of a mail packet came out of the archive.
inline std::string cantFindPacketFiles(std::string_view packet)
{
    return std::string(CantFind) + "Packet Files In " + std::string(packet);
}
// Delete on close could not remove the packet file.
inline std::string changedPacketNotDeleted(std::string_view packet)
{
    return "The Packet Has Changed Since It Was Opened.\r\nIt Was Not Deleted: " + std::string(packet);
}
inline std::string replyDirectoryInUse(std::string_view dir)
{
    return std::string(ReplyDirectoryInUse) + "\r\n" + std::string(dir);
}

inline std::string cannotDeletePacket(std::string_view packet)
{
    return std::string(CannotDelete) + " " + std::string(packet);
}
inline constexpr std::string_view LastReadNotSaved =
    "Last Read Pointers Could Not Be Saved.\r\nClose Anyway ?";

// The packet on disk is no longer the one that was opened; its status file
// was kept beside it instead.
// How an archiver's report names the private copy the last-read save writes.
inline std::string rewrittenCopyOf(std::string_view packetName)
{
    return "the rewritten copy of " + std::string(packetName);
}

inline std::string lastReadKeptBeside(std::string_view file)
{
    return "The Packet Has Changed Since It Was Opened.\r\nLast Read Pointers Saved In " +
           std::string(file);
}

// An earlier reply packet gave no replies; it was kept under another name
// so that the next save does not replace it.
inline std::string oldReplyPacketMovedAside(std::string_view packet, std::string_view aside)
{
    return "The Reply file " + std::string(packet) + " could not be opened.\r\nIt was kept as " +
           std::string(aside);
}
// ... and could not be moved either: the packet is not opened, so nothing
// is saved over it.
inline std::string oldReplyPacketStuck(std::string_view packet)
{
    return "The Reply file " + std::string(packet) +
           " could not be opened or kept under another name.";
}

// The question about an earlier reply packet; when is its file time
// formatted "%m/%d/%y at %I:%M %p ".
inline std::string oldReplyPacketQuestion(std::string_view when)
{
    return "A Reply file from " + std::string(when) +
           "exists.\r\nDo you want to open this file ?\r\nAnswering No will delete this file.";
}

} // namespace tarvelo::bluewave::text
