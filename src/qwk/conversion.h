#pragma once
// Converting an unpacked QWK packet into the Blue Wave download set: .INF,
// .FTI and .MIX named by the BBS id, the area lists .AL0 and .AL1, and the
// replies of an earlier reply packet taken over into the reply directory.
// Message texts stay in MESSAGES.DAT; the .FTI records point into it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/prompter.h"
#include "qwk/progress.h"
#include "qwk/reply_import.h"
#include "settings/settings.h"

namespace tarvelo::qwk {

inline constexpr std::string_view kControlDat = "CONTROL.DAT";

struct ConversionSetup {
    std::filesystem::path packetDir;
    const settings::Store& store;
    platform::Prompter& prompter;
    platform::Yield& yield; // called at most every 20 ms
    Progress& progress;
};

struct ConversionResult {
    bool converted = false;
    std::string packetId;            // the BBS id
    std::filesystem::path replyDir;  // temporary root / BBS id .rpy
    std::uint32_t personalCount = 0; // messages to the user, as .MIX counts them
    std::uint64_t messages = 0;      // .FTI records written
    bool indexRebuilt = false;       // the index files were made from MESSAGES.DAT
    std::uint64_t damagedIndexRecords = 0; // records that pointed at no message header
    ReplyImportResult replies;
};

// Runs the whole conversion; the caller shows the progress window and its
// text ("Converting Qwk Please Wait"). Fails, after telling the user, only when
// CONTROL.DAT is missing, its BBS id cannot name a file, or the reply
// directory cannot be made; damaged message files give fewer messages.
ConversionResult convertQwkPacket(const ConversionSetup& setup);

} // namespace tarvelo::qwk
