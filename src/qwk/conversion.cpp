#include "qwk/conversion.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "bluewave/headers_dat.h"
#include "bluewave/packet_files.h"
#include "bluewave/qwk_text.h"
#include "bluewave/records.h"
#include "packets/messages.h"
#include "packets/temp_dirs.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/temp_names.h"
#include "qwk/area_lists.h"
#include "qwk/block_reader.h"
#include "qwk/control_dat.h"
#include "qwk/door_files.h"
#include "qwk/index_rebuild.h"
#include "qwk/messages.h"
#include "qwk/qwk_format.h"
#include "upload/upl_file.h"

namespace tarvelo::qwk {

namespace fs = std::filesystem;
using bluewave::FtiRecord;
using bluewave::InfArea;
using bluewave::InfHeader;
using bluewave::MixRecord;

namespace {

constexpr std::uint16_t kQwkAreaFlags = 33; // the user takes it; bit 5 as the old reader set it
constexpr std::uint8_t kPacketVersion = 2;
constexpr std::size_t kIndexChunk = kIndexRecord * 4096;

template <class R>
void put(std::ostream& out, const R& record)
{
    out.write(reinterpret_cast<const char*>(record.bytes.data()), R::kSize);
}

std::uint16_t low16(std::int64_t value)
{
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu);
}

std::uint16_t saturated16(std::uint64_t value)
{
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(value, 0xFFFF));
}

// --- .INF and .AL1 ------------------------------------------------------------

InfHeader headerFrom(const ControlHead& head)
{
    InfHeader inf;
    inf.setSystemName(head.systemName);
    inf.setSysopName(head.sysopName);
    inf.setRegistration(head.registration);
    inf.setBoardId(head.bbsId);
    inf.setLoginName(head.userName);
    inf.setAliasName(head.userName);
    return inf;
}

void setFixedValues(InfHeader& inf)
{
    inf.setVersion(kPacketVersion);
    inf.setStandardLengths();
    inf.setQwkFlag(1);
}

// Names and subjects as long as the packet can carry them; the reply form
// follows these.
void setHeaderLengths(InfHeader& inf, bool extended)
{
    inf.setNameLength(static_cast<std::uint8_t>(extended ? kLongNameLength : kNameLength));
    inf.setSubjectLength(static_cast<std::uint8_t>(extended ? kLongSubjectLength : kNameLength));
}

using ToReaderAreas = std::map<std::int64_t, ToReaderArea>;

InfArea areaFrom(const Conference& conference, const ToReaderAreas& toReader)
{
    InfArea area;
    area.setAreaNumber(conference.number);
    area.setEchoTag(conference.number);
    area.setTitle(conference.name);
    std::uint16_t flags = kQwkAreaFlags;
    if (const auto found = toReader.find(decimalValue(conference.number)); found != toReader.end()) {
        if (found->second.readOnly)
            flags &= static_cast<std::uint16_t>(~bluewave::area_flag::kPost);
        if (found->second.privateOnly)
            flags |= bluewave::area_flag::kNoPublic;
        else if (found->second.publicOnly)
            flags |= bluewave::area_flag::kNoPrivate;
    }
    area.setFlags(flags);
    area.setNetworkType(0);
    return area;
}

// Writes the .INF (header, one area per conference, header again with the
// reader files) and the .AL1 with the Replies, Personal and area records.
void writeInfAndAreaList(ControlDatReader& control, InfHeader& inf, const fs::path& infPath,
                         const fs::path& al1Path, std::uint32_t storedReplies, const ToReaderAreas& toReader,
                         platform::Yield& yield)
{
    std::ofstream infOut(infPath, std::ios::binary | std::ios::trunc);
    put(infOut, inf);
    std::ofstream al1(al1Path, std::ios::binary | std::ios::trunc);
    put(al1, repliesRecord(saturated16(storedReplies)));
    // the count is known only after the messages; filled in then
    put(al1, personalRecordAll(0));

    const std::int64_t count = control.readConferenceCount();
    for (std::int64_t i = 0; i < count; ++i) {
        yield.yield();
        // a count larger than the file gives no made-up areas
        const auto conference = control.nextConference();
        if (!conference)
            break;
        put(al1, AreaListRecord::make(conference->number, conference->number, conference->name, 0, 0));
        put(infOut, areaFrom(*conference, toReader));
    }

    const auto readerFiles = control.readReaderFiles();
    for (std::size_t i = 0; i < readerFiles.size(); ++i)
        inf.setReaderFile(i, readerFiles[i]);
    infOut.seekp(0);
    put(infOut, inf);
}

void setPersonalTotal(const fs::path& al1Path, std::uint32_t personal)
{
    std::fstream al1(al1Path, std::ios::binary | std::ios::in | std::ios::out);
    al1.seekp(AreaListRecord::kSize);
    put(al1, personalRecordAll(saturated16(personal)));
}

// --- index files ----------------------------------------------------------------

struct ConferenceIndex {
    std::int64_t number = 0;
    std::string areaNumber;
    fs::path file;
};

// The conference index files, in ascending conference number (directory
// order is a hash order on Linux). PERSONAL.NDX and any other name that is
// not all digits is not a conference.
std::vector<ConferenceIndex> conferenceIndexFiles(const fs::path& dir)
{
    constexpr std::string_view kExtension = ".NDX";
    std::vector<ConferenceIndex> found;
    for (const std::string& name : platform::findEntries(dir, "*.NDX", platform::EntryKind::File)) {
        if (name.size() <= kExtension.size())
            continue;
        const std::string base = name.substr(0, name.size() - kExtension.size());
        if (!std::all_of(base.begin(), base.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::int64_t number = decimalValue(base);
        // "007" names area "7", the number CONTROL.DAT gives it
        found.push_back({number, std::to_string(number), dir / name});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.number < b.number; });
    return found;
}

bool hasConferenceIndex(const fs::path& dir)
{
    return !conferenceIndexFiles(dir).empty();
}

// --- .FTI -------------------------------------------------------------------------

// Records collected and written in large pieces: a system call per record,
// or per stream buffer, costs more than making the records. The file of an
// earlier conversion is written over and cut to length at the end, not
// truncated first: truncating drops every page only to allocate it again,
// and ext4 flushes a file truncated and rewritten when it is closed.
class RecordFile {
public:
    explicit RecordFile(const fs::path& file)
        : fd_(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666))
    {
        buffer_.reserve(kBuffer);
    }
    ~RecordFile()
    {
        flush();
        if (fd_ >= 0) {
            ::ftruncate(fd_, static_cast<off_t>(written_));
            ::close(fd_);
        }
    }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    template <class R>
    void put(const R& record)
    {
        if (buffer_.size() + R::kSize > kBuffer)
            flush();
        buffer_.insert(buffer_.end(), record.bytes.begin(), record.bytes.end());
    }

private:
    static constexpr std::size_t kBuffer = 256 * 1024;

    // A failed write loses the rest, as a stream would.
    void flush()
    {
        std::size_t done = 0;
        while (fd_ >= 0 && done < buffer_.size()) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        written_ += done;
        buffer_.clear();
    }

    int fd_;
    std::uint64_t written_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// From, to and subject of one message as the .FTI takes them.
struct LongFields {
    std::string_view from;
    std::string_view to;
    std::string_view subject;
};

// The date and time fields with 0xC4 dashes made "-", trailing blanks cut
// (dateText without the string).
std::string_view dateInto(const MessageHeader& header, std::array<char, 14>& out)
{
    const std::string_view date = header.view(MessageHeader::kDate, MessageHeader::kDateWidth);
    const std::string_view time = header.view(MessageHeader::kTime, MessageHeader::kTimeWidth);
    static_assert(MessageHeader::kDateWidth + 1 + MessageHeader::kTimeWidth == 14);
    std::copy(date.begin(), date.end(), out.begin());
    out[MessageHeader::kDateWidth] = ' ';
    std::copy(time.begin(), time.end(), out.begin() + MessageHeader::kDateWidth + 1);
    for (char& c : out)
        if (static_cast<unsigned char>(c) == kDateDash)
            c = '-';
    std::size_t length = out.size();
    while (length > 0 && out[length - 1] == ' ')
        --length;
    return {out.data(), length};
}

// Sets every field but the origin address, which QWK has not and which
// stays zero: one record serves message after message.
void setFti(FtiRecord& fti, const MessageHeader& header, const LongFields& fields, std::int64_t blocks,
            std::uint64_t headerOffset, std::uint64_t messagesSize)
{
    fti.setFrom(fields.from);
    fti.setTo(fields.to);
    fti.setSubject(fields.subject);
    std::array<char, 14> date;
    fti.setDate(dateInto(header, date));
    // whole fields: QWK numbers pass 99999; the record keeps 16 bits
    fti.setMsgNumber(low16(decimalValue(header.view(1, 7))));
    fti.setReplyTo(
        low16(decimalValue(header.view(MessageHeader::kReference, MessageHeader::kReferenceWidth))));
    fti.setReplyAt(0);
    const std::uint64_t textOffset = headerOffset + kBlock;
    const std::uint64_t stated = blocks > 1 ? static_cast<std::uint64_t>(blocks - 1) * kBlock : 0;
    const std::uint64_t available = messagesSize > textOffset ? messagesSize - textOffset : 0;
    fti.setTextOffset(static_cast<std::uint32_t>(textOffset));
    fti.setTextLength(static_cast<std::uint32_t>(std::min(stated, available)));
    fti.setFlags(ftiFlagsOf(header.status()));
}

// Whether a text may begin with a QWKE key ("To: ", "From: ", "Subject: "):
// most do not, and the first byte shows it.
bool mayStartWithQwkeKey(std::string_view text)
{
    if (text.empty())
        return false;
    const char c = text.front();
    return c == 'T' || c == 't' || c == 'F' || c == 'f' || c == 'S' || c == 's';
}

// The long values a message has beside its header: HEADERS.DAT first, then
// QWKE lines at the top of its text.
class LongHeaders {
public:
    LongHeaders(const fs::path& dir)
    {
        if (const auto file = platform::findNoCase(dir, bluewave::kQwkHeadersName)) {
            std::ifstream in(*file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            headers_ = bluewave::readHeadersDat(bytes);
            present_ = true;
        }
    }

    // True once the packet has shown any long header.
    bool present() const { return present_ || qwkeSeen_; }

    // The fields of one message: the header's own unless a long value
    // replaces them. Valid until the next call.
    LongFields fieldsOf(const MessageHeader& header, std::uint64_t offset, std::int64_t blocks,
                        BlockReader& messages)
    {
        LongFields fields{trimmedView(header, MessageHeader::kFrom, kNameLength),
                          trimmedView(header, MessageHeader::kTo, kNameLength),
                          trimmedView(header, MessageHeader::kSubject, kNameLength)};
        bool utf8 = false;
        if (const auto found = headers_.empty() ? headers_.end() : headers_.find(offset);
            found != headers_.end()) {
            const bluewave::ExtendedHeader& extended = found->second;
            utf8 = extended.utf8;
            take(fields.from, from_, extended.sender);
            take(fields.to, to_, extended.to);
            take(fields.subject, subject_, extended.subject);
        }
        readQwkeLines(header, offset, blocks, messages, fields);
        if (utf8) {
            from_ = platform::utf8TextToCp437(fields.from);
            fields.from = from_;
            to_ = platform::utf8TextToCp437(fields.to);
            fields.to = to_;
            subject_ = platform::utf8TextToCp437(fields.subject);
            fields.subject = subject_;
        }
        return fields;
    }

private:
    static void take(std::string_view& field, std::string& kept, const std::optional<std::string>& value)
    {
        if (value && bluewave::replacesField(field, *value)) {
            kept = *value;
            field = kept;
        }
    }

    void readQwkeLines(const MessageHeader& header, std::uint64_t offset, std::int64_t blocks,
                       BlockReader& messages, LongFields& fields)
    {
        if (blocks < 2)
            return;
        // Most texts begin otherwise: a look at their first bytes settles it.
        const auto start = messages.view(offset + kBlock, 9);
        const std::string_view head(reinterpret_cast<const char*>(start.data()), start.size());
        if (!mayStartWithQwkeKey(head) || !bluewave::startsWithQwkeKey(head))
            return;
        const std::size_t stated = static_cast<std::size_t>(std::min<std::int64_t>(blocks - 1, 8)) * kBlock;
        const auto raw = messages.view(offset + kBlock, stated);
        const std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
        // The lines are compared with the header fields as the header has them.
        const bluewave::QwkeLines lines = headerQwkeLines(header, text);
        if (lines.length == 0)
            return;
        qwkeSeen_ = true;
        take(fields.from, from_, lines.from);
        take(fields.to, to_, lines.to);
        take(fields.subject, subject_, lines.subject);
    }

    bluewave::ExtendedHeaders headers_;
    // the values that replace header fields; reused from message to message
    std::string from_;
    std::string to_;
    std::string subject_;
    bool present_ = false;
    bool qwkeSeen_ = false;
};

struct AreaTotals {
    std::uint64_t total = 0;
    std::uint64_t personal = 0;
    std::uint64_t implausible = 0; // index records that point at no message header
};

class AreaConverter {
public:
    AreaConverter(BlockReader& messages, LongHeaders& longHeaders, RecordFile& fti, std::string login,
                  platform::Yield& yield)
        : messages_(messages), longHeaders_(longHeaders), fti_(fti), login_(std::move(login)), yield_(yield)
    {
    }

    AreaTotals convert(const fs::path& index)
    {
        AreaTotals totals;
        std::ifstream in(index, std::ios::binary);
        std::vector<char> chunk(kIndexChunk);
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            // a partial record at the end of the file is no record
            for (std::size_t at = 0; at + kIndexRecord <= got; at += kIndexRecord)
                convertOne(chunk.data() + at, totals);
        }
        return totals;
    }

private:
    void convertOne(const char* record, AreaTotals& totals)
    {
        yield_.yield();
        std::array<std::uint8_t, 4> mbf{};
        std::copy(record, record + 4, mbf.begin());
        const auto offset = headerOffsetOf(mbf);
        // An index that points beyond MESSAGES.DAT names no message; the
        // area's total counts only the records written.
        if (!offset)
            return;
        const auto block = messages_.view(*offset, kBlock);
        if (block.size() < kBlock)
            return;
        std::copy(block.begin(), block.end(), header_.bytes.begin());
        // A block that is no message header would show as a message of garbage.
        if (!isPlausibleHeader(header_)) {
            ++totals.implausible;
            return;
        }
        const std::int64_t blocks = statedBlockCount(header_);
        const LongFields fields = longHeaders_.fieldsOf(header_, *offset, blocks, messages_);
        setFti(record_, header_, fields, blocks, *offset, messages_.size());
        fti_.put(record_);
        ++totals.total;
        // the to field as the record keeps it: cut at its width or a zero byte
        const std::string_view to = fields.to;
        if (isPersonalExact(to.substr(0, std::min(to.find('\0'), FtiRecord::kToWidth - 1)), login_, login_))
            ++totals.personal;
    }

    BlockReader& messages_;
    LongHeaders& longHeaders_;
    RecordFile& fti_;
    std::string login_;
    platform::Yield& yield_;
    MessageHeader header_;
    FtiRecord record_;
};

struct MessageTotals {
    std::uint64_t messages = 0;
    std::uint64_t personal = 0;
    std::uint64_t implausible = 0;
    bool longHeaders = false;
};

MessageTotals writeFtiAndMix(const fs::path& dir, const fs::path& ftiPath, const fs::path& mixPath,
                             const std::string& login, platform::Yield& yield)
{
    const auto messagesPath = platform::findNoCase(dir, kMessagesDat);
    BlockReader messages(messagesPath ? *messagesPath : fs::path());
    RecordFile fti(ftiPath);
    LongHeaders longHeaders(dir);
    AreaConverter converter(messages, longHeaders, fti, login, yield);

    MessageTotals totals;
    std::vector<MixRecord> mix;
    for (const ConferenceIndex& index : conferenceIndexFiles(dir)) {
        MixRecord m;
        m.setAreaNumber(index.areaNumber);
        m.setFtiOffset(static_cast<std::uint32_t>(totals.messages * FtiRecord::kSize));
        const AreaTotals area = converter.convert(index.file);
        m.setTotal(saturated16(area.total));
        m.setPersonal(saturated16(area.personal));
        mix.push_back(m);
        totals.messages += area.total;
        totals.personal += area.personal;
        totals.implausible += area.implausible;
    }
    totals.longHeaders = longHeaders.present();
    if (mix.empty())
        mix.emplace_back(); // readers expect at least one record
    std::ofstream mixOut(mixPath, std::ios::binary | std::ios::trunc);
    for (const MixRecord& m : mix)
        put(mixOut, m);
    return totals;
}

} // namespace

ConversionResult convertQwkPacket(const ConversionSetup& setup)
{
    PacedYield yield(setup.yield);

    const auto controlPath = platform::findNoCase(setup.packetDir, kControlDat);
    ControlDatReader control(controlPath ? *controlPath : fs::path());
    if (!control.isOpen()) {
        setup.prompter.tell(std::string(text::CantFindControlDat), platform::Icon::Stop);
        return {};
    }
    const ControlHead head = control.readHead();
    // every file of the set is named by it
    if (!platform::isPlainFileName(head.bbsId)) {
        setup.prompter.tell(std::string(text::BadBbsId), platform::Icon::Stop);
        return {};
    }

    ConversionResult result;
    result.packetId = head.bbsId;
    const fs::path root = packets::temporaryRoot(setup.store);
    result.replyDir = root.empty() ? fs::path() : root / (head.bbsId + ".rpy");
    if (result.replyDir.empty() || !platform::makePrivateDirectory(result.replyDir)) {
        setup.prompter.tell(std::string(packets::text::CannotCreateTempDirectory), platform::Icon::Stop);
        return {};
    }

    InfHeader inf = headerFrom(head);
    result.replies =
        importEarlierReplyPacket(result.replyDir, head.bbsId, inf, setup.store, setup.prompter, setup.yield);
    setFixedValues(inf);

    const fs::path& dir = setup.packetDir;
    const std::string& id = head.bbsId;
    const fs::path al1 = bluewave::packetFile(dir, id, ext::Al1);
    const std::uint32_t storedReplies =
        upload::storedReplyCount(upload::replyDirFile(result.replyDir, id, upload::ext::Upl));
    // A QWKE packet may carry long fields in any message; so may one with HEADERS.DAT.
    const bool announced = platform::findNoCase(dir, bluewave::kQwkHeadersName).has_value() ||
                           platform::findNoCase(dir, kToReaderExt).has_value();
    setHeaderLengths(inf, announced);
    const fs::path infPath = bluewave::packetFile(dir, id, ".Inf");
    writeInfAndAreaList(control, inf, infPath, al1, storedReplies,
                        readToReaderExt(readPacketFile(dir, kToReaderExt)), yield);

    const auto rebuild = [&] {
        rebuildIndexFiles(dir, head.userName, head.userName, yield, setup.progress);
        result.indexRebuilt = true;
        setup.progress.setUpperText(text::ConvertingQwk);
        setup.progress.setLowerText("");
    };
    if (!hasConferenceIndex(dir))
        rebuild();
    const fs::path fti = bluewave::packetFile(dir, id, ".Fti");
    const fs::path mix = bluewave::packetFile(dir, id, ".Mix");
    MessageTotals totals = writeFtiAndMix(dir, fti, mix, head.userName, yield);
    result.damagedIndexRecords = totals.implausible;
    if (totals.implausible > 0 && !result.indexRebuilt) {
        const platform::Message question{text::damagedIndexes(totals.implausible), {},
                                         platform::Buttons::YesNo, platform::Icon::Exclamation, 0};
        if (setup.prompter.ask(question) == platform::Answer::Yes) {
            rebuild();
            totals = writeFtiAndMix(dir, fti, mix, head.userName, yield);
        }
    }
    if (totals.longHeaders && !announced) {
        // QWKE lines turned up without a file announcing them
        setHeaderLengths(inf, true);
        std::fstream infOut(infPath, std::ios::binary | std::ios::in | std::ios::out);
        put(infOut, inf);
    }
    result.messages = totals.messages;
    result.personalCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(totals.personal, 0xFFFFFFFF));
    setPersonalTotal(al1, result.personalCount);

    buildQwkAreaLists(dir, id, result.personalCount, setup.prompter);
    result.converted = true;
    return result;
}

} // namespace tarvelo::qwk
