/*
 * Turns a position in a message list into the message the views show, and builds the index of mail
 * addressed to the user. For a packet message the path runs from the list position to a header
 * record in .FTI, then to its status in .XTI and its text in .DAT or the QWK messages file. Stored
 * replies take a path of their own, from .UPL records and separate text files. The steps share
 * pos_, and each reads what earlier ones left there, so their order matters. The personal index
 * has to be built before the packet is entered, because its count decides which list opens first.
 */
#include "bluewave/message_loading.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <limits>

#include "bluewave/doc_files.h"
#include "bluewave/doc_texts.h"
#include "bluewave/headers_dat.h"
#include "bluewave/packet_files.h"
#include "bluewave/qwk_text.h"
#include "bluewave/tarvelo_doc.h"
#include "bluewave/text_wrap.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "settings/keys.h"

namespace tarvelo::bluewave {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kQwkBlock = 128;
constexpr std::size_t kQwkNumberField = 1;
constexpr std::size_t kQwkNumberWidth = 7;
// Records read at a time while looking for personal mail in a file that
// cannot be mapped.
constexpr std::size_t kFtiBatch = 1024;

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Limits instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464.
std::uint16_t clamp16(std::uint64_t n)
{
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(n, 0xFFFF));
}

// Reads a little-endian number whatever the host's byte order. With fewer than four bytes the
// missing high ones count as zero, so an empty view gives 0.
std::uint32_t u32At(std::string_view bytes)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

// A whole regular file; empty when there is none.
std::string readWhole(const fs::path& path)
{
    const docfile::Fd fd = docfile::openRead(path);
    return docfile::readAt(fd, 0, static_cast<std::size_t>(docfile::sizeOf(fd)));
}

} // namespace

// --- free helpers -----------------------------------------------------------

std::uint32_t storedReplyCount(const fs::path& upl)
{
    const std::uint64_t size = docfile::regularFileSize(upl).value_or(0);
    // A file no longer than its header has no replies, and the subtraction below would wrap for a
    // shorter one. The division drops a record cut off at the end.
    if (size <= kUplHeaderSize)
        return 0;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>((size - kUplHeaderSize) / StoredReplyRecord::kSize,
                                std::numeric_limits<std::uint32_t>::max()));
}

std::optional<StoredReplyRecord> readStoredReply(const fs::path& upl, std::uint32_t index)
{
    // The index is widened before the multiplication so that a large one cannot overflow 32 bits.
    const std::uint64_t offset = kUplHeaderSize + std::uint64_t{index} * StoredReplyRecord::kSize;
    const std::string bytes = docfile::readAt(upl, offset, StoredReplyRecord::kSize);
    if (bytes.size() < StoredReplyRecord::kSize)
        return std::nullopt;
    return StoredReplyRecord::fromBytes(docfile::bytesOf(bytes));
}

std::uint16_t storedReplyFlags(std::uint16_t messageAttributes, std::uint16_t netmailAttributes)
{
    // Bits that keep their place when copied. 0x0008 and 0x0010 are left out because they trade
    // places below: netmail attributes of 0x0088 add 0x0080 and 0x0010, which is 0x0090.
    constexpr std::uint16_t kCarried = 0x0002 | 0x0080 | 0x0100 | 0x0200 | 0x0400 | 0x0800 |
                                       0x1000 | 0x8000;
    std::uint16_t flags = fti_flag::kReceived;
    if (messageAttributes & 0x0002)
        flags |= fti_flag::kPrivate;
    flags |= netmailAttributes & kCarried;
    if (netmailAttributes & 0x0008)
        flags |= 0x0010;
    if (netmailAttributes & 0x0010)
        flags |= 0x0008;
    return flags;
}

std::string storedReplyDate(std::uint32_t secondsSince1970)
{
    const std::time_t when = static_cast<std::time_t>(secondsSince1970);
    std::tm t{};
    // The date comes out in the local time zone of this machine. tm_year counts from 1900, so 2024
    // is 124 and prints as 24.
    localtime_r(&when, &t);
    char buf[32] = {};
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d  %02d:%02d", t.tm_mon + 1, t.tm_mday,
                  t.tm_year % 100, t.tm_hour, t.tm_min);
    return buf;
}

// Builds an .FTI style header so that a stored reply can be shown like a packet message. The text
// offset is the position of the reply's record in .UPL, not of its text, which lies in a separate
// file; the length is that file's size as passed in. The destination address goes into the origin
// fields.
FtiRecord headerFromStoredReply(const StoredReplyRecord& reply, std::uint32_t index,
                                std::uint32_t textLength)
{
    FtiRecord h;
    h.setFrom(reply.from());
    h.setTo(reply.to());
    h.setSubject(reply.subject());
    h.setMsgNumber(static_cast<std::uint16_t>(index + 1));
    h.setReplyTo(0);
    h.setReplyAt(static_cast<std::uint16_t>(reply.replyTo() & 0xFFFF));
    h.setTextOffset(static_cast<std::uint32_t>(kUplHeaderSize +
                                               std::uint64_t{index} * StoredReplyRecord::kSize));
    h.setTextLength(textLength);
    h.setOrigZone(reply.destZone());
    h.setOrigNet(reply.destNet());
    h.setOrigNode(reply.destNode());
    h.setFlags(storedReplyFlags(reply.messageAttributes(), reply.netmailAttributes()));
    h.setDate(storedReplyDate(reply.date()));
    return h;
}

std::optional<MixRecord> findMixRunContaining(std::span<const MixRecord> mix,
                                              std::uint64_t ftiOffset)
{
    for (const MixRecord& r : mix) {
        // The run is half open: three records from offset 0 cover 0 up to, but not including, 3 *
        // kSize. An area with a total of 0 therefore contains nothing, even at its own start.
        const std::uint64_t first = r.ftiOffset();
        const std::uint64_t end = first + std::uint64_t{r.total()} * FtiRecord::kSize;
        if (first <= ftiOffset && ftiOffset < end)
            return r;
    }
    return std::nullopt;
}

bool isAddressedToUser(std::string_view to, const InfHeader& header)
{
    const std::string login = header.loginName();
    const std::string alias = header.aliasName();
    // Without the empty tests a message with an empty to field would count as personal whenever
    // the user has no alias.
    return (!login.empty() && equalNoCase(to, login)) || (!alias.empty() && equalNoCase(to, alias));
}

namespace {

// The user's names folded once through a table made from std::tolower, so
// the scan of a big .FTI compares as equalNoCase does without a call per byte.
class PersonalMatcher {
public:
    explicit PersonalMatcher(const InfHeader& header)
    {
        for (int c = 0; c < 256; ++c)
            fold_[static_cast<std::size_t>(c)] = static_cast<unsigned char>(std::tolower(c));
        for (const std::string& name : {header.loginName(), header.aliasName()}) {
            // An empty name matches nothing; one wider than the field, never.
            if (name.empty() || name.size() > FtiRecord::kToWidth)
                continue;
            std::string folded;
            for (const char c : name)
                folded.push_back(static_cast<char>(fold_[static_cast<unsigned char>(c)]));
            names_.push_back(std::move(folded));
        }
    }

    bool empty() const { return names_.empty(); }

    // record holds a whole .FTI record; its to field ends at the first NUL.
    bool matches(const char* record) const
    {
        const auto* to = reinterpret_cast<const unsigned char*>(record + FtiRecord::kTo);
        for (const std::string& name : names_) {
            const std::size_t n = name.size();
            // A name shorter than the field must be followed by a NUL, or "JOHN" would match
            // "JOHNSON". Testing that one byte first also turns most other names away before the
            // compare loop. A name that fills the field has no room for a NUL, so the test is left
            // out for it.
            if (n < FtiRecord::kToWidth && to[n] != 0)
                continue;
            std::size_t i = 0;
            // Only the record's byte is folded here, as the names were folded in the constructor.
            // The loop stops at a NUL so that bytes left over behind a shorter name are not
            // compared.
            while (i < n && to[i] != 0 &&
                   fold_[to[i]] == static_cast<unsigned char>(name[i]))
                ++i;
            if (i == n)
                return true;
        }
        return false;
    }

private:
    std::array<unsigned char, 256> fold_{};
    std::vector<std::string> names_;
};

// Whole records of bytes, the first at .FTI offset first; false once past
// the offsets a Personal.Idx entry can hold.
bool collectPersonal(const PersonalMatcher& matcher, std::string_view bytes, std::uint64_t first,
                     std::vector<std::uint32_t>& offsets)
{
    // Only the to field of each record is looked at, one load that misses the
    // cache per record: asking early for the one some pages ahead keeps the
    // loads overlapped instead of waiting for each in turn (the scan of a
    // mapped 50,000-message .FTI takes about a quarter less time).
    constexpr std::size_t kAhead = 32 * FtiRecord::kSize + FtiRecord::kTo;
    // A partial record at the end of the bytes is never looked at.
    for (std::size_t at = 0; at + FtiRecord::kSize <= bytes.size(); at += FtiRecord::kSize) {
        const std::uint64_t offset = first + at;
        if (offset > std::numeric_limits<std::uint32_t>::max())
            return false;
        // The test keeps the computed address inside the buffer; near its end nothing is asked for
        // early.
        if (at + kAhead < bytes.size())
            __builtin_prefetch(bytes.data() + at + kAhead);
        if (matcher.matches(bytes.data() + at))
            offsets.push_back(static_cast<std::uint32_t>(offset));
    }
    return true;
}

} // namespace

// Offsets of the records addressed to the user, in rising file order. The result is empty when the
// file cannot be opened or the user has no usable name, in which case the scan is skipped.
std::vector<std::uint32_t> personalOffsets(const fs::path& fti, const InfHeader& header)
{
    std::vector<std::uint32_t> offsets;
    const PersonalMatcher matcher(header);
    const docfile::Fd fd = docfile::openRead(fti);
    if (matcher.empty() || !fd.valid())
        return offsets;
    // Mapped, the records are looked at in place: no copy of the whole file.
    if (const docfile::Mapping map = docfile::mapRead(fd); map.valid()) {
        // The result can be ignored here, because the mapping is the whole file and no further
        // batch follows.
        collectPersonal(matcher, map.bytes(), 0, offsets);
        return offsets;
    }
    const std::uint64_t size = docfile::sizeOf(fd);
    // The batch is a whole number of records, so each one begins on a record boundary and no
    // record is split between two reads.
    std::vector<char> batch(kFtiBatch * FtiRecord::kSize);
    for (std::uint64_t first = 0; first < size; first += batch.size()) {
        // A short read means the end of the file. Only the bytes really read are scanned, since
        // the rest of the batch may still hold records of the one before.
        const std::size_t got = docfile::readInto(fd, first, batch);
        if (!collectPersonal(matcher, std::string_view(batch.data(), got), first, offsets) ||
            got < batch.size())
            break;
    }
    return offsets;
}

std::optional<std::uint32_t> qwkHeaderMessageNumber(std::string_view header)
{
    if (header.size() < kQwkNumberField + kQwkNumberWidth)
        return std::nullopt;
    // Seven digits give at most 9,999,999, which fits the 32-bit result. Leading blanks are
    // skipped and the number ends at the first other character, so " 123   " gives 123; a field
    // without digits at its start gives no number.
    std::string_view field = header.substr(kQwkNumberField, kQwkNumberWidth);
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// --- the document's loading operations --------------------------------------

void CTarveloDoc::buildPersonalIndex()
{
    const fs::path idx = platform::findNoCase(packetDir_, kPersonalIdxName)
                             .value_or(packetDir_ / kPersonalIdxName);
    // An index that already exists is kept as it is, even an empty one, so the .FTI scan does not
    // run again for the same packet directory.
    if (!docfile::regularFileSize(idx)) {
        std::string bytes;
        // Each offset is stored as four bytes, lowest first, the form u32At reads back.
        for (const std::uint32_t offset : personalOffsets(packetFile(".FTI"), header_)) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<char>((offset >> (8 * i)) & 0xFF));
        }
        docfile::writeNewFile(idx, bytes);
    }
    // The count is taken from the file on disk and not from the scan, so it also holds for an
    // index found there, and is 0 when none could be written.
    personalCount_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(docfile::regularFileSize(idx).value_or(0) / PersonalIdxEntry::kSize,
                                std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t CTarveloDoc::storedReplyCount() const
{
    return bluewave::storedReplyCount(replyFile(".UPL"));
}

bool CTarveloDoc::isToUser(std::string_view to) const
{
    return isAddressedToUser(to, header_);
}

// Loads the entry at index and marks it read. The record offset is settled first, then the header,
// and only then status and text, which both depend on them. With noUpdate the document changes but
// the views are not told.
void CTarveloDoc::showMessage(std::int32_t index, bool noUpdate)
{
    if (pos_.repliesList) {
        showStoredReply(index);
        return;
    }
    pos_.currentIndex = index;
    // Cleared before anything is read, so a record that cannot be read does not leave the last
    // message's text or header on show.
    messageText_.clear();
    pos_.header = FtiRecord{};

    // The place in file order: index records past the start of the area. It is computed signed,
    // because an index of -1 in an area starting at 0 gives a negative offset, which the steps
    // below test for and skip.
    pos_.recordOffset = std::int64_t{FtiRecord::kSize} * index + pos_.area.ftiOffset();
    // A list index file overrides file order: its entry, four bytes at index * 4, is the record's
    // offset in .FTI. If the file has no such entry, the computed offset stays.
    if (index >= 0 && docfile::regularFileSize(listIndexFile_)) {
        const std::string entry = docfile::readAt(listIndexFile_, std::uint64_t(index) * 4, 4);
        if (entry.size() == 4)
            pos_.recordOffset = u32At(entry);
    }
    // Neighbours in the personal list can come from different areas, so the area is looked up
    // again for each message shown.
    if (pos_.personalList)
        loadPersonalArea();

    if (pos_.recordOffset >= 0) {
        if (auto record = readFti(packetFile(".FTI"), std::uint64_t(pos_.recordOffset)))
            pos_.header = *record;
    }
    playPersonalSound(pos_.header);
    pos_.header.terminateTexts();
    readStatusAndMark();
    loadText();

    if (!noUpdate)
        updateAllViews(kHintNewMessage);
}

// Finds the area whose run of records holds the current offset and makes it the current one. If no
// run holds it, the area shown before stays.
void CTarveloDoc::loadPersonalArea()
{
    if (pos_.recordOffset < 0)
        return;
    const auto mix = readMix(packetFile(".MIX"));
    const auto run = findMixRunContaining(mix, std::uint64_t(pos_.recordOffset));
    if (!run)
        return;
    // The total keeps the length of the Personal list.
    const std::uint16_t listLength = pos_.area.total();
    pos_.area = *run;
    pos_.area.setTotal(listLength);
    pos_.areaInfo = InfArea{};
    // The number is set first so that the area is still identified when .INF cannot be read or
    // does not list it.
    pos_.areaInfo.setAreaNumber(run->areaNumber());
    if (const auto inf = readInf(packetFile(".INF"))) {
        if (const auto at = findArea(inf->areas, run->areaNumber()))
            pos_.areaInfo = inf->areas[*at];
    }
}

void CTarveloDoc::playPersonalSound(const FtiRecord& record)
{
    if (!sound_ || !isToUser(record.to()) || store_.get(settings::key::EnableSound) == 0)
        return;
    const std::string wav = store_.get(settings::key::PersonalMail);
    if (wav.empty())
        return;
    // The beep stands in for a sound file that would not play.
    if (!sound_->play(wav))
        sound_->beep();
}

void CTarveloDoc::readStatusAndMark()
{
    if (pos_.recordOffset < 0)
        return;
    // Status records stand in the same order as the .FTI records, so the message's number across
    // all areas gives the place in .XTI.
    const std::uint64_t at =
        std::uint64_t{globalMessageNumber(std::uint64_t(pos_.recordOffset))} * XtiRecord::kSize;
    const docfile::Fd fd = docfile::openReadWrite(packetFile(".XTI"));
    const std::string record = docfile::readAt(fd, at, XtiRecord::kSize);
    // A message without a full status record is not marked, so .XTI is never written past its end
    // here.
    if (record.size() < XtiRecord::kSize)
        return;
    pos_.currentStatus = XtiRecord::fromBytes(docfile::bytesOf(record));
    // Taken before the read bit is set, so the previous status still tells whether the message was
    // unread.
    pos_.previousStatus = pos_.currentStatus;
    pos_.currentStatus.setStatus(pos_.currentStatus.status() | xti_flag::kRead);
    docfile::writeAt(fd, at, docfile::textOf(pos_.currentStatus.bytes));
}

void CTarveloDoc::loadText()
{
    const bool blueWave = kind_ == PacketKind::BlueWave;
    // In a Blue Wave packet the stored length counts one byte ahead of the text, which the read
    // below steps over. A length of 101 at offset 500 reads 100 bytes from 501. The sum is signed
    // so that a length of 0 becomes -1 and takes the empty branch.
    std::int64_t length = std::int64_t{pos_.header.textLength()} - (blueWave ? 1 : 0);
    if (length > static_cast<std::int64_t>(kTextLimit)) {
        const platform::Message question{std::string(text::TextOverLimit), {},
                                         platform::Buttons::YesNo, platform::Icon::Question, 0};
        // Yes cuts the text at the limit; any other answer shows the message with a blank text.
        length = prompter_.ask(question) == platform::Answer::Yes
                     ? static_cast<std::int64_t>(kTextLimit)
                     : 0;
    }
    std::string raw;
    if (length <= 0) {
        raw = " ";
    } else if (blueWave) {
        raw = docfile::readAt(packetFile(".DAT"), std::uint64_t{pos_.header.textOffset()} + 1,
                              static_cast<std::size_t>(length));
    } else if (const auto messages = platform::findNoCase(packetDir_, kQwkMessagesName)) {
        raw = qwkText(pos_.header, docfile::readAt(*messages, pos_.header.textOffset(),
                                                   static_cast<std::size_t>(length)));
    }
    // A text cut off by the end of its file shows as an empty one.
    if (raw.empty())
        raw = " ";
    // Line ends are made uniform before wrapping, so wrapLines meets one form only.
    messageText_ = wrapLines(normalizeLineEnds(raw));
}

std::uint32_t CTarveloDoc::fullMessageNumber() const
{
    const std::uint32_t offset = pos_.header.textOffset();
    // The QWK header block is the 128 bytes just ahead of the text: text at 256 has its header at
    // 128. A smaller offset has no room for one, and the subtraction would wrap.
    if (kind_ == PacketKind::Qwk && offset >= kQwkBlock) {
        if (const auto messages = platform::findNoCase(packetDir_, kQwkMessagesName)) {
            const std::string header = docfile::readAt(*messages, offset - kQwkBlock, kQwkBlock);
            if (const auto number = qwkHeaderMessageNumber(header))
                return *number;
        }
    }
    return pos_.header.msgNumber();
}

bool CTarveloDoc::isUtf8QwkText(std::uint32_t textOffset) const
{
    if (!utf8Headers_) {
        // The list is made before the file is looked for, so a packet without one gets an empty
        // list and is not searched again for each message.
        utf8Headers_.emplace();
        if (const auto file = platform::findNoCase(packetDir_, kQwkHeadersName)) {
            for (const auto& [offset, header] : readHeadersDat(readWhole(*file)))
                if (header.utf8)
                    utf8Headers_->push_back(offset);
            // The map has no order, and binary_search needs one.
            std::sort(utf8Headers_->begin(), utf8Headers_->end());
        }
    }
    // The list holds header offsets, so the text offset is moved back one block: text at 6912
    // belongs to the section "[1b00]" less 128, which is "[1a80]" or 6784.
    return textOffset >= kQwkBlock &&
           std::binary_search(utf8Headers_->begin(), utf8Headers_->end(), textOffset - kQwkBlock);
}

std::string CTarveloDoc::qwkText(const FtiRecord& record, std::string_view raw) const
{
    const std::string from = record.from();
    const std::string to = record.to();
    const std::string subject = record.subject();
    return qwkMessageText(raw, isUtf8QwkText(record.textOffset()), {from, to, subject});
}

void CTarveloDoc::showStoredReply(std::int32_t index)
{
    const fs::path upl = replyFile(".UPL");
    const auto reply = index >= 0 ? readStoredReply(upl, static_cast<std::uint32_t>(index))
                                  : std::nullopt;
    // Nothing in pos_ has been touched yet, so the message shown before stays in place after the
    // error.
    if (!reply) {
        prompter_.tell(std::string(text::ErrorInReplyFile));
        return;
    }
    pos_.currentIndex = index;
    std::string body;
    const std::string name = reply->fileName();
    // The name comes from the .UPL record, so it is looked for only when it is a plain file name.
    // Otherwise, or when the file is gone, the body stays empty and the header gets a length of 0.
    if (platform::isPlainFileName(name)) {
        if (const auto file = platform::findNoCase(replyDir_, name))
            body = readWhole(*file);
    }
    pos_.header = headerFromStoredReply(*reply, static_cast<std::uint32_t>(index),
                                        static_cast<std::uint32_t>(body.size()));

    pos_.areaInfo = InfArea{};
    if (const auto inf = readInf(packetFile(".INF")); inf && !inf->areas.empty()) {
        // No match leaves the last area read, as it always did.
        pos_.areaInfo = inf->areas.back();
        for (const InfArea& area : inf->areas) {
            if (equalNoCase(area.echoTag(), reply->echoTag())) {
                pos_.areaInfo = area;
                break;
            }
        }
    }
    pos_.area = MixRecord{};
    pos_.area.setAreaNumber("R");
    pos_.area.setTotal(clamp16(storedReplyCount()));
    pos_.area.setPersonal(0);

    messageText_ = normalizeLineEnds(body);
    updateAllViews(kHintNewMessage);
}

// --- entering the packet ------------------------------------------------------

void CTarveloDoc::positionOnFirstUnread(std::uint32_t firstGlobalNumber, const fs::path& xti)
{
    // Expects the caller to have set the area's total and the offset of its first record; an empty
    // area stays at index 0.
    pos_.currentIndex = 0;
    const std::int32_t length = pos_.area.total();
    if (length <= 0)
        return;
    const bool fromList = docfile::regularFileSize(listIndexFile_).has_value();
    // The list is read once for the whole search instead of once per entry.
    const std::string list =
        fromList ? docfile::readAt(listIndexFile_, 0, std::size_t(length) * 4) : std::string();
    const docfile::Fd status = docfile::openRead(xti);

    std::int32_t counter = -1;
    for (;;) {
        const std::int32_t entry = counter + 1;
        std::uint64_t global = std::uint64_t{firstGlobalNumber} + std::uint64_t(entry);
        if (fromList) {
            // The limit keeps substr from throwing when the list is shorter than the area's total.
            // Dividing an entry by the record size turns its .FTI offset into a message number.
            const std::size_t at = std::min(list.size(), std::size_t(entry) * 4);
            global = u32At(std::string_view(list).substr(at)) / FtiRecord::kSize;
        }
        const std::string record = docfile::readAt(status, global * XtiRecord::kSize, XtiRecord::kSize);
        pos_.currentStatus = XtiRecord::fromBytes(docfile::bytesOf(record));
        const bool unread = (pos_.currentStatus.status() & xti_flag::kRead) == 0;
        if (unread)
            pos_.currentIndex = entry;
        ++counter;
        if (unread || counter + 1 >= length)
            break;
    }
    // counter now stands on the entry where the search stopped, and any entry but the first is
    // stepped back by one. With entries 0 and 1 read and 2 unread it goes from 2 to 1, and 1
    // becomes the current index.
    if (counter > 0)
        --counter;
    if (counter >= 0 && counter <= length)
        pos_.recordOffset += std::int64_t{FtiRecord::kSize} * counter;
    pos_.currentIndex = counter;
}

void CTarveloDoc::showEmptyArea()
{
    pos_.header = FtiRecord{};
    messageText_ = std::string(text::EmptyArea);
    updateAllViews(kHintNewMessage);
}

// Opens the personal list when there is personal mail, else the first area in .MIX order that has
// messages, else the empty text.
void CTarveloDoc::enterPacketInFileOrder()
{
    const fs::path xti = packetFile(".XTI");
    if (personalCount_ > 0) {
        pos_.personalList = true;
        pos_.repliesList = false;
        const fs::path idx = platform::findNoCase(packetDir_, kPersonalIdxName)
                                 .value_or(packetDir_ / kPersonalIdxName);
        const std::string entries = readWhole(idx);
        // The personal index becomes the list index file, so the search and showMessage both take
        // their offsets from it. It has to be written before either runs.
        docfile::writeNewFile(listIndexFile_, entries);
        pos_.area.setTotal(clamp16(entries.size() / PersonalIdxEntry::kSize));
        pos_.currentIndex = -1;
        pos_.recordOffset = pos_.area.ftiOffset();
        positionOnFirstUnread(globalMessageNumber(pos_.area.ftiOffset()), xti);
        showMessage(pos_.currentIndex);
        return;
    }

    const auto mix = readMix(packetFile(".MIX"));
    for (const MixRecord& area : mix) {
        if (area.total() == 0)
            continue;
        pos_.areaInfo = InfArea{};
        pos_.areaInfo.setAreaNumber(area.areaNumber());
        if (const auto inf = readInf(packetFile(".INF"))) {
            if (const auto at = findArea(inf->areas, area.areaNumber()))
                pos_.areaInfo = inf->areas[*at];
        }
        pos_.area = area;
        pos_.recordOffset = area.ftiOffset();
        // File order: no list index file, entries follow the header offset.
        std::error_code ec;
        // Both calls below test for this file, so one left from another list would send them to
        // the wrong records.
        fs::remove(listIndexFile_, ec);
        positionOnFirstUnread(globalMessageNumber(area.ftiOffset()), xti);
        showMessage(pos_.currentIndex);
        return;
    }

    // Reached when .MIX gives no areas or none of them has messages; the first area, if there is
    // one, still names what is shown.
    pos_.area = mix.empty() ? MixRecord{} : mix.front();
    pos_.area.setTotal(0);
    showEmptyArea();
}

} // namespace tarvelo::bluewave
