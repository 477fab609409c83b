#pragma once
// Deleting stored replies (Replies dialog): the .UPL is rewritten without
// them and their text files go; when no reply is left, the empty .UPL, the
// .UPI and the stale reply packet go too.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "upload/packet_kind.h"

namespace tarvelo::upload {

struct DeleteResult {
    bool ok = false;             // the new .UPL is in place
    std::uint32_t remaining = 0; // reply records left
    bool uplRemoved = false;
};

// numbers are 1-based record numbers; unknown ones are ignored. replyFolder
// is the `ReplyPath` setting as read (empty: no reply packet is touched).
// The new .UPL is written as .UP1 and renamed over the old one, so a failure
// leaves the old file and every text file as they were. Only plain file names
// inside the reply directory are deleted; a text file another kept record
// still names stays. With no reply left the .UPL header stays while a .REQ
// or .PDQ is in the reply directory (they still have to travel); the .UPI
// and the packet id's .New (and .REP for a QWK packet) are removed.
DeleteResult deleteReplies(const std::filesystem::path& replyDir, std::string_view packetId,
                           PacketKind kind, std::span<const std::uint32_t> numbers,
                           std::string_view replyFolder);

} // namespace tarvelo::upload
