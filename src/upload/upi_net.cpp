/*
 * Sorts the replies of a .UPL into two byte strings in memory, netmail as .NET records and the
 * rest as .UPI records behind one header, then writes each string in a single call. The .UPL
 * header has to be readable before either output is touched. The .UPI goes first; after it the old
 * .NET is removed, and a new one is written when there is netmail.
 */
#include "upload/upi_net.h"

#include <array>
#include <cstdio>
#include <system_error>

#include "platform/files.h"
#include "upload/file_io.h"
#include "upload/messages.h"
#include "upload/upl_file.h"

namespace tarvelo::upload {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

std::string fidoDateText(const std::tm& local)
{
    // A month outside 0 to 11 becomes January, so the table is not indexed out of range.
    const int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
    // The year of the century, not years since 1900: "126" would push the
    // text past its 20-byte field from 2000 on.
    const int year = ((local.tm_year % 100) + 100) % 100;
    char text[64];
    // Two-digit values give 19 characters, which leaves one byte of the 20-byte field.
    std::snprintf(text, sizeof text, "%2d %3s %2d  %2d:%2d:%2d", local.tm_mday, kMonths[month],
                  year, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

bool writeUpiAndNet(const fs::path& replyDir, std::string_view packetId,
                    const bluewave::InfHeader& inf, platform::Prompter& prompter,
                    const LocalTime& localTime)
{
    const fs::path upl = replyDirFile(replyDir, packetId, ext::Upl);
    const auto header = readUplHeader(upl);
    if (!header) {
        prompter.tell(std::string(text::CantFindReplyFile));
        return false;
    }

    // The header is written even without echo replies, so a .UPL with netmail alone still gives a
    // 55-byte .UPI.
    std::string upi(io::bytesOf(UpiHeader::from(*header)));
    std::string net;
    for (const UplRecord& reply : readReplies(upl)) {
        if (!platform::isPlainFileName(reply.fileName()))
            continue;
        if (reply.isNetmail()) {
            const std::tm local = toLocal(localTime, reply.date());
            net += io::bytesOf(NetRecord::from(reply, inf, fidoDateText(local)));
        } else {
            upi += io::bytesOf(UpiRecord::from(reply));
        }
    }

    if (!io::writeAll(replyDirFile(replyDir, packetId, ext::Upi), upi)) {
        prompter.tell(std::string(text::CantCreateUpiFile));
        return false;
    }
    // Removed even when there is no netmail now, or the records of an earlier save would stay. A
    // file that does not exist is no error to fs::remove.
    const fs::path netPath = replyDirFile(replyDir, packetId, ext::Net);
    std::error_code ec;
    fs::remove(netPath, ec);
    if (ec)
        return false;
    return net.empty() || io::writeAll(netPath, net);
}

} // namespace tarvelo::upload
