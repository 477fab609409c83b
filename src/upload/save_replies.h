#pragma once
// Saving the replies of a packet as its reply packet: Blue Wave .New with
// every file of the reply directory, QWK .REP with the .Msg file. Command
// 57603 "Save Replies", the close sequence and the recovery of unsaved
// replies all come here.

#include <filesystem>
#include <string>
#include <string_view>

#include "bluewave/records.h"
#include "platform/prompter.h"
#include "upload/local_time.h"
#include "upload/packet_kind.h"

namespace tarvelo::upload {

struct SaveRequest {
    std::filesystem::path replyDir;
    std::string packetId;
    PacketKind kind = PacketKind::BlueWave;
    // The packet's .INF header: origin net and node of .NET records, and the
    // names of an upload header that has to be made for a lone .REQ.
    bluewave::InfHeader header;
    std::string closeTemplate; // the packer's close command template
    std::string openTemplate;  // the same packer's open template: the packet is read back with it
    std::string replyFolder;   // the `ReplyPath` setting as read
    LocalTime localTime;       // empty: the process's local time
    // False when the caller tells "Error Saving Replies" itself, so the user
    // does not get it twice.
    bool tellFailure = true;
};

enum class SaveStatus {
    Saved,         // the reply packet is on disk, written and checked by this save
    NothingToSave, // no .UPL: the user was told "No Replies To Save"
    Failed,        // the user was told why and "Error Saving Replies"; nothing was replaced
};

struct SaveResult {
    SaveStatus status = SaveStatus::Failed;
    std::filesystem::path packet; // the reply packet, when saved
};

// A .UPL or .REQ of the packet id is in the reply directory (any case).
bool hasRepliesToSave(const std::filesystem::path& replyDir, std::string_view packetId);

// Builds .UPI/.NET (Blue Wave) or .Msg (QWK), packs a new reply packet in a
// private folder beside the old one, reads it back with the open template
// into a scratch folder there (it must give exactly the files of the reply
// directory, or the .Msg, byte for byte) and only then renames it over the
// old packet. On any failure the old packet and the reply directory stay as
// they were. A Blue Wave reply directory with a .REQ but no .UPL gets its
// upload header first, so the requests travel.
SaveResult saveReplies(const SaveRequest& request, platform::Prompter& prompter,
                       platform::Yield& yield);

} // namespace tarvelo::upload
