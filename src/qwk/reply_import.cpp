/*
 * Brings an earlier reply packet back into the reply directory so its replies can be edited again.
 * The path runs from finding the .Rep, through the decision to keep or delete it, to unpacking it
 * and reading its .Msg block by block. Each message becomes a text file of its own plus a record
 * in a new .Upl list. A reply that can not be named or written is skipped, and the rest are still
 * imported.
 */
#include "qwk/reply_import.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <vector>

#include "bluewave/qwk_text.h"
#include "packets/archive_type.h"
#include "packets/archiver.h"
#include "platform/files.h"
#include "qwk/block_reader.h"
#include "qwk/messages.h"
#include "settings/keys.h"
#include "upload/file_io.h"
#include "upload/qwk_replies.h"
#include "upload/upl_file.h"

namespace tarvelo::qwk {

namespace fs = std::filesystem;

namespace {

// The record's file name field holds at most this many characters.
constexpr std::size_t kReplyFileNameLength = 12;

bool hasAnyFile(const fs::path& dir)
{
    return !platform::findEntries(dir, "*.*", platform::EntryKind::File).empty();
}

std::time_t modificationTime(const fs::path& file)
{
    struct stat st {};
    // A file that can not be examined gets time 0, so the question then shows the start of the
    // Unix epoch in local time.
    return ::stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
}

int twoDigits(const MessageHeader& header, std::size_t offset)
{
    return static_cast<int>(decimalValue(header.field(offset, 2)));
}

// Reply text files are numbered per conference; the next free number is
// remembered so a long reply file does not search the directory over and over.
class ReplyFileNames {
public:
    explicit ReplyFileNames(fs::path dir) : dir_(std::move(dir)) {}

    std::string next(const std::string& conference)
    {
        // try_emplace starts a new conference at 1 and leaves a known one at its count. With 1.12
        // and 2.12 on disk, the first call for "12" returns "3.12" and remembers 4.
        std::uint32_t& n = next_.try_emplace(conference, 1).first->second;
        std::string name;
        do {
            name = std::to_string(n++) + "." + conference;
        } while (platform::fileExists(dir_ / name));
        return name;
    }

private:
    fs::path dir_;
    std::map<std::string, std::uint32_t> next_;
};

ReplyImportResult unpackAndImport(const fs::path& rep, const fs::path& replyDir, std::string_view bbsId,
                                  const bluewave::InfHeader& inf, const settings::Store& store,
                                  platform::Prompter& prompter, platform::Yield& yield)
{
    const auto commands = packets::selectCommands(packets::detectArchiveType(rep), store);
    if (commands.open.empty())
        return {ReplyImport::NotUnpacked, 0};
    if (packets::extractInto(commands.open, rep, replyDir, store, prompter, yield) != packets::ArchiverRun::Ran)
        return {ReplyImport::NotUnpacked, 0};
    const auto msg = platform::findNoCase(replyDir, std::string(bbsId) + std::string(upload::ext::Msg));
    // An archive that unpacks but holds no .Msg for this board still counts as imported, with zero
    // replies.
    if (!msg)
        return {ReplyImport::Imported, 0};
    return {ReplyImport::Imported, importQwkReplyFile(*msg, replyDir, bbsId, inf)};
}

} // namespace

fs::path replyPacketPath(const settings::Store& store, std::string_view bbsId)
{
    return fs::path(platform::withFolderSeparator(store.get(settings::key::ReplyPath)) + std::string(bbsId) +
                    ".Rep");
}

std::string replyQuestion(std::time_t modified)
{
    std::tm local{};
    localtime_r(&modified, &local);
    char when[64];
    std::strftime(when, sizeof when, "%m/%d/%y at %I:%M %p ", &local);
    return text::replyFileExists(when);
}

ReplyImportResult importEarlierReplyPacket(const fs::path& replyDir, std::string_view bbsId,
                                           const bluewave::InfHeader& inf, const settings::Store& store,
                                           platform::Prompter& prompter, platform::Yield& yield)
{
    // Without a reply folder no reply packet of ours can exist; a file of
    // that name in the working folder is not ours to delete.
    if (store.get(settings::key::ReplyPath).empty())
        return {};
    const auto rep = platform::resolveNoCase(replyPacketPath(store, bbsId));
    // Any file already in the reply directory stops the import, before the user is asked and
    // before the archive could be unpacked over existing replies.
    if (!rep || hasAnyFile(replyDir))
        return {};
    return takeOverReplyPacket(*rep, replyDir, bbsId, inf, store.get(settings::key::ReplyHandling), store,
                               prompter, yield);
}

ReplyImportResult takeOverReplyPacket(const fs::path& rep, const fs::path& replyDir, std::string_view bbsId,
                                      const bluewave::InfHeader& inf, int handling,
                                      const settings::Store& store, platform::Prompter& prompter,
                                      platform::Yield& yield)
{
    // Values other than kDelete and kAsk keep the packet without a question.
    bool keep = handling != reply_handling::kDelete;
    if (handling == reply_handling::kAsk) {
        const auto answer = prompter.ask({replyQuestion(modificationTime(rep)), {}, platform::Buttons::YesNo,
                                          platform::Icon::Question, 0});
        keep = answer != platform::Answer::No;
    }
    if (!keep) {
        // The error code keeps a failed removal from throwing.
        std::error_code ec;
        fs::remove(rep, ec);
        return {ReplyImport::Deleted, 0};
    }
    return unpackAndImport(rep, replyDir, bbsId, inf, store, prompter, yield);
}

std::string replyConference(const MessageHeader& header)
{
    // peer readers write " 1"
    const std::string text = trimmedField(header, MessageHeader::kConferenceText, 6);
    const std::size_t first = text.find_first_not_of(' ');
    // " 1" becomes "1", so both spellings share one number sequence and one tag. A blank field
    // gives an empty string.
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::uint32_t replyDate(const MessageHeader& header)
{
    const int year = twoDigits(header, MessageHeader::kDate + 6);
    std::tm tm{};
    // The date is read as month, day, year at offsets 0, 3 and 6, and tm counts months from 0 and
    // years from 1900. "03-15-26" gives month 2, day 15 and year 126.
    tm.tm_mon = twoDigits(header, MessageHeader::kDate) - 1;
    tm.tm_mday = twoDigits(header, MessageHeader::kDate + 3);
    // two-digit years: a reply written in 2026 must not be dated 1926
    tm.tm_year = year < 80 ? year + 100 : year;
    tm.tm_hour = twoDigits(header, MessageHeader::kTime);
    tm.tm_min = twoDigits(header, MessageHeader::kTime + 3);
    // The header says nothing about daylight saving time, so mktime decides from the local zone.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // The record holds 32 bits; a time that does not fit, or a failed conversion, is stored as 0.
    if (t < 0 || static_cast<std::uint64_t>(t) > 0xFFFFFFFFull)
        return 0;
    return static_cast<std::uint32_t>(t);
}

std::string replyText(std::string_view stored)
{
    // The last block is padded with blanks to 128 bytes. Blanks the writer typed at the very end
    // can not be told from padding and go too.
    while (!stored.empty() && stored.back() == ' ')
        stored.remove_suffix(1);
    std::string text;
    // Each line end grows by one byte; the extra room covers one line end per 32 characters before
    // the string has to grow again.
    text.reserve(stored.size() + stored.size() / 32);
    for (const char c : stored) {
        if (c == upload::kQwkLineEnd)
            text += "\r\n";
        else
            text.push_back(c);
    }
    return text;
}

upload::UplRecord replyRecordFrom(const MessageHeader& header, std::string_view fileName,
                                  const bluewave::QwkeLines& lines)
{
    upload::UplRecord reply;
    // Takes the value of the QWKE line only when there is one and replacesField accepts it for
    // this field; otherwise the header's own text stays.
    const auto longer = [](std::string field, const std::optional<std::string>& value) {
        return value && bluewave::replacesField(field, *value) ? *value : field;
    };
    reply.setFrom(longer(trimmedField(header, MessageHeader::kFrom, kNameLength), lines.from));
    reply.setTo(longer(trimmedField(header, MessageHeader::kTo, kNameLength), lines.to));
    reply.setSubject(longer(trimmedField(header, MessageHeader::kSubject, kNameLength), lines.subject));
    std::uint16_t attributes = 0;
    if (isPrivateStatus(header.status()))
        attributes |= upload::msg_attr::kPrivate;
    if (header.active() == MessageHeader::kInactiveFlag)
        attributes |= upload::msg_attr::kInactive;
    reply.setMsgAttr(attributes);
    reply.setDate(replyDate(header));
    // the whole field: QWK message numbers pass 99999
    const std::int64_t reference =
        decimalValue(header.field(MessageHeader::kReference, MessageHeader::kReferenceWidth));
    // A negative number becomes 0 and one beyond 32 bits becomes 0xFFFFFFFF, where a plain cast
    // would wrap to an unrelated message number.
    reply.setReplyTo(static_cast<std::uint32_t>(std::clamp<std::int64_t>(reference, 0, 0xFFFFFFFF)));
    reply.setFileName(fileName);
    reply.setEchoTag(replyConference(header));
    return reply;
}

std::size_t importQwkReplyFile(const fs::path& msg, const fs::path& replyDir, std::string_view bbsId,
                               const bluewave::InfHeader& inf)
{
    BlockReader in(msg);
    if (!in.isOpen())
        return 0;
    const fs::path upl = upload::io::writeTarget(upload::replyDirFile(replyDir, bbsId, upload::ext::Upl));
    // The list starts as a header alone and grows by one record per reply. If it can not be
    // written, no text files are created either.
    if (!upload::io::writeAll(upl, upload::io::bytesOf(upload::makeUplHeader(inf))))
        return 0;

    ReplyFileNames names(replyDir);
    std::size_t imported = 0;
    MessageHeader header;
    std::vector<std::uint8_t> stored;
    // The first block is the packet header, so messages start at the second. A block that can not
    // be read in full ends the loop.
    for (std::uint64_t position = kBlock; in.read(position, header.bytes) == kBlock;) {
        const std::int64_t blocks = statedBlockCount(header);
        // Without a usable count the next header can not be located, so the import ends here and
        // keeps what it has.
        if (blocks < 1)
            break;
        position += kBlock;
        // The stated count includes the header: 3 blocks mean 256 bytes of text.
        const std::uint64_t wanted = static_cast<std::uint64_t>(blocks - 1) * kBlock;
        // The count is outside data, so the buffer is limited to what is left of the file. The
        // subtraction can not go below zero, because the header just read ends at position.
        stored.resize(static_cast<std::size_t>(std::min(wanted, in.size() - position)));
        stored.resize(in.read(position, stored));
        // Moves on by the stated length before any check below can skip this reply, so each
        // continue arrives at the next header.
        position += wanted;

        const std::string conference = replyConference(header);
        // the conference text is outside data and becomes part of a file name
        if (!platform::isPlainFileName("1." + conference))
            continue;
        const std::string name = names.next(conference);
        // "10000.123456" just fits with 12 characters. A longer name would not fit the record,
        // which could then not find its text file.
        if (name.size() > kReplyFileNameLength)
            continue;
        std::string_view raw(reinterpret_cast<const char*>(stored.data()), stored.size());
        // the QWKE lines the reply was written with give back its long fields
        const bluewave::QwkeLines lines = headerQwkeLines(header, raw);
        // lines.length counts bytes of the stored text, so the lines have to go before replyText
        // turns line ends into two characters.
        raw.remove_prefix(lines.length);
        const std::string text = replyText(raw);
        // The text is written before its record, so the list gets no entry for a text that failed
        // to be written.
        if (!upload::io::writeAll(replyDir / name, text))
            continue;
        if (upload::appendReply(upl, replyRecordFrom(header, name, lines)))
            ++imported;
    }
    return imported;
}

} // namespace tarvelo::qwk
