#pragma once
// Packet files in the mail folder: the file dialogs' filter, deleting and
// renaming packets, and the empty reply packet of File New.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/records.h"
#include "packets/unpack.h"
#include "platform/prompter.h"
#include "settings/settings.h"

namespace tarvelo::app {

// The filter the Open and Delete Packets dialogs preselect, counted from 0
// (0 Blue Wave, 1 Qwk, 2 Mail Packets, 3 All Files).
int preselectedFilter(const settings::Store& store);

// The mail folder as the dialogs start in it; empty means the working folder.
std::filesystem::path mailFolder(const settings::Store& store);

// Removes the files in order; the first that cannot be removed stops it and
// is returned.
std::optional<std::filesystem::path> deleteFiles(const std::vector<std::filesystem::path>& files);

// The check of the Rename dialog: the message to show, or nullopt when the
// rename may go ahead.
std::optional<std::string_view> renameRefusal(const std::filesystem::path& from,
                                              const std::filesystem::path& to);

// Where the Rename dialog starts: the name as it stands when it holds a
// separator, else the folder joined with it.
std::filesystem::path renameSource(const std::filesystem::path& folder, std::string_view name);

// One board copy (packet id + ".Inf") of the mail folder.
struct Board {
    std::string systemName; // UTF-8
    std::string fileName;   // as found on disk
    std::string listText() const { return systemName + '\t' + fileName; }
};

// In the order of their list texts.
std::vector<Board> listBoards(const std::filesystem::path& mailFolder);

// The packet id of a list text: after the tab, up to the first '.'.
std::string packetIdOf(std::string_view listText);

// What File New leaves for the packet document.
struct NewReplyPacket {
    std::string packetId;
    bluewave::InfHeader header;
    packets::CurrentPacket current;
};

// Builds the packet directory of an empty packet from the board copy: its
// .Inf, a .Mix with an empty record per area, empty .Fti and .Dat. nullopt
// after telling the user when the directory cannot be made; nullopt without
// a word when the board copy cannot be read.
std::optional<NewReplyPacket> createNewReplyPacket(const std::filesystem::path& mailFolder,
                                                   std::string_view packetId,
                                                   const settings::Store& store,
                                                   platform::Prompter& prompter);

} // namespace tarvelo::app
