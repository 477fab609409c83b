#pragma once
// Taking over the replies of an earlier QWK reply packet (the board's BBS id
// and .Rep in the reply folder): its .Msg becomes .UPL records and reply text
// files again, so they can be reviewed and edited.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "bluewave/qwke_lines.h"
#include "bluewave/records.h"
#include "platform/prompter.h"
#include "qwk/qwk_format.h"
#include "settings/settings.h"
#include "upload/upload_records.h"

namespace tarvelo::qwk {

// `Reply Handling` values: 1 delete the old reply packet, 2 ask; others keep it.
namespace reply_handling {
inline constexpr int kDelete = 1;
inline constexpr int kAsk = 2;
} // namespace reply_handling

enum class ReplyImport {
    Nothing,     // no reply packet, no reply folder, or the reply directory is in use
    Deleted,     // Reply Handling or the user said to delete it
    NotUnpacked, // no archiver for it, or it could not be run
    Imported,    // unpacked; replies as counted
};

struct ReplyImportResult {
    ReplyImport outcome = ReplyImport::Nothing;
    std::size_t replies = 0;
};

// The whole step: look for the reply packet, ask or delete as `Reply
// Handling` says, unpack it into the empty reply directory and import its
// .Msg. The .INF header gives the names of the .UPL header.
ReplyImportResult importEarlierReplyPacket(const std::filesystem::path& replyDir, std::string_view bbsId,
                                           const bluewave::InfHeader& inf, const settings::Store& store,
                                           platform::Prompter& prompter, platform::Yield& yield);

// The same for a reply packet already found: handling as `Reply Handling`
// (1 delete, 2 ask, anything else keep), then unpack and import.
ReplyImportResult takeOverReplyPacket(const std::filesystem::path& rep, const std::filesystem::path& replyDir,
                                      std::string_view bbsId, const bluewave::InfHeader& inf, int handling,
                                      const settings::Store& store, platform::Prompter& prompter,
                                      platform::Yield& yield);

// The reply packet's path in the reply folder, as the program names it.
std::filesystem::path replyPacketPath(const settings::Store& store, std::string_view bbsId);

// The question, with the reply packet's modification time.
std::string replyQuestion(std::time_t modified);

// Writes a fresh .UPL (header from inf) and one record and text file per
// message of the QWK reply file; returns how many. Bounded by the file's
// size; a message cut by its end keeps the text that is there.
std::size_t importQwkReplyFile(const std::filesystem::path& msg, const std::filesystem::path& replyDir,
                               std::string_view bbsId, const bluewave::InfHeader& inf);

// The reply record of one message (file name given); the QWKE lines at the
// top of its text give back a To and Subject longer than the header holds.
upload::UplRecord replyRecordFrom(const MessageHeader& header, std::string_view fileName,
                                  const bluewave::QwkeLines& lines = {});

// The conference number text of a reply header, trimmed on both sides.
std::string replyConference(const MessageHeader& header);

// Seconds since 1970 of the header's local date and time; a two-digit year
// below 80 is 20yy. 0 when it cannot be represented.
std::uint32_t replyDate(const MessageHeader& header);

// The reply text: trailing blanks cut, each 0xE3 made CR LF.
std::string replyText(std::string_view stored);

} // namespace tarvelo::qwk
