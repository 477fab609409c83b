/*
 * Fills, holds and saves one reply. initFromOriginal or loadStoredReply sets up record_, area_,
 * areaText_ and initialText_; the text then lives in the pane textPane picks, and the save and
 * close calls store it through writeReply. That call settles a file name, writes the text, then
 * the .UPL record, then the replied mark. textFilePath_ links these steps: empty means a new file
 * and an appended record, set means the same file and its own record again. A failed text or
 * record write tells the user and makes writeReply return false.
 */
#include "replies/rep_doc.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

#include "bluewave/packet_files.h"
#include "platform/files.h"
#include "replies/carbon_copy.h"
#include "replies/quoting.h"
#include "replies/taglines.h"
#include "replies/tear_block.h"
#include "replies/texts.h"
#include "settings/keys.h"
#include "upload/file_io.h"
#include "upload/upl_file.h"

namespace tarvelo::replies {

namespace fs = std::filesystem;
using platform::Answer;

namespace {

namespace ext {
constexpr std::string_view Inf = ".Inf";
constexpr std::string_view Mix = ".Mix";
constexpr std::string_view Fti = ".Fti";
constexpr std::string_view Xti = ".Xti";
} // namespace ext

// Reply text files are named by the area number and a counter from 001.
constexpr int kLastTextFileCounter = 999;

// Both end iterators are passed, so names of different length never match. Only ASCII letters are
// folded.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        return fold(x) == fold(y);
    });
}

// Line ends as the editor may hand them back, so only real edits count.
std::string withLfOnly(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // A CR is dropped only when an LF follows it, so CR LF and a bare LF compare equal while a CR
    // on its own stays in the text.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// Stands in when no random source was set. One engine, seeded on the first call, serves all
// documents, and both 0 and kRandomMax can come up.
int systemRandom()
{
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, kRandomMax)(engine);
}

} // namespace

// Without a blank, find gives npos and the whole text is taken; an empty area text gives an empty
// number.
std::string areaNumberOf(std::string_view areaText)
{
    return std::string(areaText.substr(0, areaText.find(' ')));
}

// The blanks after the number are where areaNumberOf cuts, so the two must change together.
std::string areaTextOf(const bluewave::InfArea& area)
{
    return area.areaNumber() + "  " + area.title();
}

CBWRepDoc::CBWRepDoc(settings::Store& store, platform::Prompter& prompter,
                     platform::DocumentTemplate* owner)
    : platform::Document(owner), store_(store), prompter_(prompter),
      replyFont_(settings::readFont(store, settings::section::ReplyFont))
{
}

ReplyTextPane& CBWRepDoc::textPane()
{
    if (pane_)
        return *pane_;
    return plainPane_;
}

const ReplyTextPane& CBWRepDoc::textPane() const
{
    if (pane_)
        return *pane_;
    return plainPane_;
}

// Documents of other types are skipped by the cast. Paths compare by their text, so the same
// directory spelled in another way does not match.
std::vector<CBWRepDoc*> CBWRepDoc::documentsWriting(const platform::DocumentTemplate& owner,
                                                    const fs::path& replyDirectory)
{
    std::vector<CBWRepDoc*> found;
    for (platform::Document* document : owner.documents())
        if (auto* reply = dynamic_cast<CBWRepDoc*>(document);
            reply && reply->replyDirectory() == replyDirectory)
            found.push_back(reply);
    return found;
}

std::string CBWRepDoc::windowTitle(std::string_view packetTitle, bool newMessage)
{
    return std::string(packetTitle) +
           std::string(newMessage ? text::EntryTitleSuffix : text::ReplyTitleSuffix);
}

// --- filling -----------------------------------------------------------------

void CBWRepDoc::copyPacket(const PacketContext& packet)
{
    // The area record is left out on purpose of the two fills: initFromOriginal takes the packet's
    // current area, loadStoredReply looks one up by the stored echo tag. packetFile builds on
    // these fields, so they must be set before a packet file is read.
    packetDir_ = packet.packetDirectory;
    replyDir_ = packet.replyDirectory;
    packetId_ = packet.packetId;
    kind_ = packet.kind;
    areaIndex_ = packet.areaIndex;
}

bluewave::InfHeader CBWRepDoc::packetHeader() const
{
    return bluewave::readInfHeader(packetFile(ext::Inf)).value_or(bluewave::InfHeader{});
}

fs::path CBWRepDoc::packetFile(std::string_view extension) const
{
    return bluewave::packetFile(packetDir_, packetId_, extension);
}

std::int64_t CBWRepDoc::now() const
{
    return clock_ ? clock_() : static_cast<std::int64_t>(std::time(nullptr));
}

void CBWRepDoc::quote(const AnsweredMessage& answered)
{
    const QuoteSource source{answered.header.from(), answered.header.to(),
                             answered.header.subject(), answered.header.date()};
    // Without a view there are no lines: the text is then the expanded header alone, and no
    // routing address is found.
    const std::vector<std::string> lines =
        answered.view ? answered.view->displayLines() : std::vector<std::string>{};
    const std::string prefix = expandQuotePrefix(quotePrefixSetting(store_), source.from);
    const std::string header = expandQuoteHeader(quoteHeaderSetting(store_), source);
    initialText_ = buildQuote(LineList(lines), prefix, header);
    if (const auto routing = findRoutingAddress(lastNonEmptyLine(lines))) {
        routingText_ = *routing;
        routingAvailable_ = true;
    }
}

void CBWRepDoc::fillFromAnswered(const AnsweredMessage& answered)
{
    // The sender's address becomes the destination. Of the original's flags only private and crash
    // carry over.
    const bluewave::FtiRecord& message = answered.header;
    record_.setDestZone(message.origZone());
    record_.setDestNet(message.origNet());
    record_.setDestNode(message.origNode());
    record_.setDestPoint(0);
    record_.setMsgAttr((message.flags() & bluewave::fti_flag::kPrivate) ? upload::msg_attr::kPrivate
                                                                          : 0);
    std::uint16_t netAttr = (message.flags() & bluewave::fti_flag::kCrash) ? upload::net_attr::kCrash : 0;
    record_.setNetAttr(static_cast<std::uint16_t>(netAttr | upload::net_attr::kLocal));
    record_.setDate(0);
    record_.setReplyTo(answered.number);
    record_.setTo(message.from());
    record_.setSubject(message.subject());
    answeredToName_ = message.to();
    // Kept beside the record's own field, because writeRecord sets that field from replyTo_ at
    // each save.
    replyTo_ = answered.number;
    answeredFtiOffset_ = answered.ftiOffset;
}

void CBWRepDoc::initFromOriginal(const PacketContext& packet, const AnsweredMessage* answered)
{
    initialText_.clear();
    routingAvailable_ = false;
    routingText_.clear();
    answeredToName_.clear();
    answeredFtiOffset_.reset();
    textFilePath_.clear();
    replyTo_ = 0;
    if (answered)
        quote(*answered);
    // Each pass drops one CR LF until a single one is left. buildQuote has already cut empty lines
    // at the end, so this matters most for a header that stands alone and ends in %N%N.
    while (initialText_.ends_with("\r\n\r\n"))
        initialText_.resize(initialText_.size() - 2);

    copyPacket(packet);
    const bluewave::InfHeader inf = bluewave::readInfHeader(packetFile(ext::Inf)).value_or(bluewave::InfHeader{});
    area_ = packet.area;
    areaText_ = areaTextOf(area_);

    // A fresh record comes first, or fields of an earlier fill would stay. fillFromAnswered must
    // run before the flag checks below, which may overrule the private bit it sets.
    record_ = upload::UplRecord{};
    if (answered)
        fillFromAnswered(*answered);
    const std::uint16_t flags = area_.flags();
    record_.setFrom((flags & bluewave::area_flag::kAlias) ? inf.aliasName() : inf.loginName());
    // saving puts the real echo tag here
    record_.setEchoTag(areaNumberOf(areaText_));
    record_.setAreaFlags(flags);
    std::uint16_t msgAttr = record_.msgAttr();
    // The area overrules the private bit taken from the original message. With both flags set the
    // reply ends up private, because kNoPublic is applied last.
    if (flags & bluewave::area_flag::kNoPrivate)
        msgAttr &= static_cast<std::uint16_t>(~upload::msg_attr::kPrivate);
    if (flags & bluewave::area_flag::kNoPublic)
        msgAttr |= upload::msg_attr::kPrivate;
    record_.setMsgAttr(msgAttr);

    plainPane_.setText(initialText_);
    // Modified from the start, so closeWindow asks even when the text was not touched.
    setModified(true);
}

bool CBWRepDoc::findStoredArea(const std::string& echoTag, std::uint16_t storedFlags)
{
    if (const auto inf = bluewave::readInf(packetFile(ext::Inf))) {
        for (const bluewave::InfArea& area : inf->areas) {
            if (area.echoTag() == echoTag) {
                area_ = area;
                areaText_ = areaTextOf(area_);
                return true;
            }
        }
    }
    // An area this packet does not carry: the reply keeps its own tag and
    // flags instead of moving to whatever area the file lists last.
    area_ = bluewave::InfArea{};
    area_.setEchoTag(echoTag);
    area_.setFlags(storedFlags);
    // With no area text, decideTextFile cannot form a new name, but a reply whose text path is
    // known can still be saved there.
    areaText_.clear();
    return false;
}

bool CBWRepDoc::loadStoredReply(const PacketContext& packet, std::uint32_t n)
{
    copyPacket(packet);
    // Cleared before anything is read, so a failed load shows no text or routing from an earlier
    // message.
    routingAvailable_ = false;
    routingText_.clear();
    answeredFtiOffset_.reset();
    initialText_.clear();
    plainPane_.setText({});

    const fs::path upl = upload::replyDirFile(replyDir_, packetId_, upload::ext::Upl);
    const auto stored = upload::readReply(upl, n);
    if (!stored) {
        prompter_.tell(std::string(text::CantOpen) + upl.string());
        return false;
    }
    record_ = *stored;
    // The record gives only a number and no .FTI offset, so markReplied has to search the area for
    // the message after a save.
    replyTo_ = record_.replyTo();
    findStoredArea(record_.echoTag(), record_.areaFlags());

    const std::string name = record_.fileName();
    const auto path = upload::findReplyText(replyDir_, record_);
    const auto bytes = path ? upload::io::readAll(*path) : std::nullopt;
    if (!bytes) {
        prompter_.tell(std::string(text::CantOpen) + platform::joinPath(replyDir_, name).string());
        // Saving writes the text again under the record's own name and in
        // its own record, instead of adding a second record.
        if (platform::isPlainFileName(name))
            textFilePath_ = platform::joinPath(replyDir_, name);
        return false;
    }
    // Text and tagline are kept apart because writeReply hands them to replyFileText separately,
    // together with the signature.
    const StoredText text = storedReplyText(*bytes, kind_, autoSignature(store_));
    initialText_ = text.text;
    tagline_ = text.tagline;
    textFilePath_ = *path;
    plainPane_.setText(initialText_);
    return true;
}

// --- saving --------------------------------------------------------------------

bool CBWRepDoc::cantWrite(const fs::path& path)
{
    // The result is false in every case, so a caller can tell the user and fail in one return.
    // After || it runs only when the write before it failed.
    prompter_.tell(std::string(text::CantWrite) + path.string(), platform::Icon::Stop);
    return false;
}

// A text that was loaded or saved before keeps its path. Otherwise the first free counter is
// taken: with 12.001 and 12.003 present, area 12 gets 12.002. nullopt means that all 999 names are
// in use, or that the area number gives no plain file name shorter than the record's field.
std::optional<fs::path> CBWRepDoc::decideTextFile()
{
    if (!textFilePath_.empty())
        return textFilePath_;
    const std::string area = areaNumberOf(areaText_);
    for (int counter = 1; counter <= kLastTextFileCounter; ++counter) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", counter);
        const std::string name = area + suffix;
        // the area number comes from the packet
        if (area.empty() || !platform::isPlainFileName(name) ||
            name.size() >= upload::UplRecord::kFileNameWidth)
            return std::nullopt;
        const fs::path candidate = platform::joinPath(replyDir_, name);
        // A symbolic link takes up its name even when it points to nothing.
        if (!platform::fileExists(candidate) && !fs::is_symlink(candidate))
            return candidate;
    }
    return std::nullopt;
}

// setAreaText changes only the text, so area_ catches up here. When the numbers agree no file is
// read; when the .INF cannot be read or lacks the number, the old area record stays in use.
void CBWRepDoc::refreshAreaRecord()
{
    const std::string number = areaNumberOf(areaText_);
    if (area_.areaNumber() == number)
        return;
    const auto inf = bluewave::readInf(packetFile(ext::Inf));
    if (!inf)
        return;
    if (const auto at = bluewave::findArea(inf->areas, number))
        area_ = inf->areas[*at];
}

// Cancel leaves the record as it was and the save goes on. The dialog comes with every writeReply
// in a netmail area, so carbonCopy asks again for each copy, starting from the previous answer.
void CBWRepDoc::askNetmail()
{
    if (!netmail_)
        return;
    if (const auto answer = netmail_->askNetmail(netmailInfoOf(record_)))
        applyNetmailAnswer(record_, *answer);
}

bool CBWRepDoc::writeRecord(bool rewrite)
{
    const auto inf = bluewave::readInfHeader(packetFile(ext::Inf)).value_or(bluewave::InfHeader{});
    const fs::path upl = upload::replyDirFile(replyDir_, packetId_, upload::ext::Upl);
    if (!upload::ensureUplFile(replyDir_, packetId_, inf))
        return cantWrite(upl);

    // The record's date has 32 bits: a time before 1970 becomes 0 and one past the range becomes
    // 4294967295 instead of wrapping round.
    const std::int64_t seconds = std::clamp<std::int64_t>(now(), 0, UINT32_MAX);
    record_.setDate(static_cast<std::uint32_t>(seconds));
    record_.setReplyTo(replyTo_);
    record_.setFileName(textFilePath_.filename().string());
    // Replaces the area number that initFromOriginal put here for a new reply.
    record_.setEchoTag(area_.echoTag());
    record_.setAreaFlags(area_.flags());

    if (rewrite) {
        // The record is found again by its file name, not by a remembered position. Record numbers
        // start at 1, so index 0 is record 1. When no record has the name, the reply is appended
        // below.
        const std::vector<upload::UplRecord> replies = upload::readReplies(upl);
        const std::string name = record_.fileName();
        for (std::size_t i = 0; i < replies.size(); ++i)
            if (equalsNoCase(replies[i].fileName(), name))
                return upload::rewriteReply(upl, static_cast<std::uint32_t>(i + 1), record_) ||
                       cantWrite(upl);
    }
    return upload::appendReply(upl, record_).has_value() || cantWrite(upl);
}

std::optional<std::uint64_t> CBWRepDoc::findAnsweredInArea() const
{
    // The .FTI field has 16 bits; a larger number would find the wrong message.
    if (replyTo_ == 0 || replyTo_ >= 65536)
        return std::nullopt;
    const auto mix = bluewave::readMixFor(packetFile(ext::Mix), area_.areaNumber());
    if (!mix)
        return std::nullopt;
    const fs::path fti = packetFile(ext::Fti);
    // Walks the area's records in order and takes the first with the number. A record that cannot
    // be read ends the search.
    for (std::uint32_t i = 0; i < mix->total(); ++i) {
        // The cast keeps the multiplication in 64 bits, so a high index cannot wrap round.
        const std::uint64_t offset =
            mix->ftiOffset() + static_cast<std::uint64_t>(i) * bluewave::FtiRecord::kSize;
        const auto record = bluewave::readFti(fti, offset);
        if (!record)
            break;
        if (record->msgNumber() == replyTo_)
            return offset;
    }
    return std::nullopt;
}

void CBWRepDoc::markReplied()
{
    // An offset from initFromOriginal is used directly. A new message has neither an offset nor a
    // number, so nothing is marked. The outcome does not reach writeReply, which reports success
    // once text and record are written.
    const auto offset = answeredFtiOffset_ ? answeredFtiOffset_ : findAnsweredInArea();
    if (!offset)
        return;
    bluewave::setXtiBits(packetFile(ext::Xti), bluewave::globalMessageNumber(*offset),
                         bluewave::xti_flag::kReplied);
}

bool CBWRepDoc::writeReply()
{
    if (const std::string reason = textPane().cannotSave(); !reason.empty()) {
        prompter_.tell(reason, platform::Icon::Exclamation);
        return false;
    }
    const std::vector<std::string> lines = textPane().displayLines();
    // Has to be read before textFilePath_ is set below, or a new reply would look like a stored
    // one.
    const bool rewrite = !textFilePath_.empty();
    const auto target = decideTextFile();
    if (!target)
        return cantWrite(platform::joinPath(replyDir_, areaNumberOf(areaText_) + ".*"));
    // Comes before the netmail check and writeRecord, since both go by area_ and the user may have
    // picked another area.
    refreshAreaRecord();
    if (area_.flags() & bluewave::area_flag::kNetmail)
        askNetmail();

    const std::string fileText = replyFileText(lines, autoSignature(store_), kind_, tagline_);
    // The text goes first, so no record is added for a text that could not be written.
    if (!upload::io::replaceAtomically(upload::io::writeTarget(*target), fileText))
        return cantWrite(*target);
    // Set even if the record then fails: the next try reuses this file, finds no record of that
    // name and appends one, instead of leaving a second text file behind.
    textFilePath_ = *target;
    if (!writeRecord(rewrite))
        return false;
    markReplied();
    return true;
}

Answer CBWRepDoc::askSaveMessage()
{
    return prompter_.ask(platform::Message{std::string(text::SaveMessage), {},
                                           platform::Buttons::YesNoCancel,
                                           platform::Icon::Question, 0});
}

CloseResult CBWRepDoc::saveAndClose()
{
    Answer answer = Answer::Yes;
    // Any value but 1 saves without asking. No closes the window and drops the changes.
    if (store_.get(settings::key::AskSaveReply) == 1)
        answer = askSaveMessage();
    if (answer == Answer::Cancel)
        return CloseResult::StaysOpen;
    if (answer == Answer::Yes && !writeReply())
        return CloseResult::StaysOpen;
    setModified(false);
    return CloseResult::Closed;
}

CloseResult CBWRepDoc::closeWindow()
{
    // Raises the flag but never clears it, so a change marked elsewhere still leads to the
    // question when the text is the same.
    if (withLfOnly(textPane().text()) != withLfOnly(initialText_))
        setModified(true);
    if (!isModified())
        return CloseResult::Closed;
    const Answer answer = askSaveMessage();
    if (answer == Answer::Cancel)
        return CloseResult::StaysOpen;
    if (answer == Answer::Yes && !writeReply())
        return CloseResult::StaysOpen;
    setModified(false);
    return CloseResult::Closed;
}

Answer CBWRepDoc::closeForPacket()
{
    const Answer answer = askSaveMessage();
    if (answer == Answer::Cancel)
        return answer;
    // A failed write is returned as Cancel, so the caller sees one answer for keeping the packet
    // open.
    if (answer == Answer::Yes && !writeReply())
        return Answer::Cancel;
    setModified(false);
    return answer;
}

CloseResult CBWRepDoc::carbonCopy(const std::vector<std::string>& names)
{
    // Taken before the first save, so the restore at the end also undoes the date, file name and
    // netmail answer that the saves put into record_.
    const upload::UplRecord before = record_;
    const fs::path list = ccListFile(replyDir_);
    const bool listWritten = writeNameFile(list, names);
    if (!listWritten)
        cantWrite(list);
    if (!writeReply())
        return CloseResult::StaysOpen;
    const fs::path ownFile = textFilePath_;

    // A list that was not written now must not send copies to an older one.
    const auto copies = listWritten ? readNameFile(list) : std::nullopt;
    for (const std::string& name : copies.value_or(std::vector<std::string>{})) {
        record_.setTo(std::string_view(name).substr(0, kCcToWidth));
        // An empty path makes writeReply choose a new file and append a record. With 12.001 as the
        // reply and two names, the copies go to 12.002 and 12.003 if those are free. A copy that
        // fails is told to the user, and the remaining names still get theirs.
        textFilePath_.clear();
        writeReply();
    }
    record_ = before;
    textFilePath_ = ownFile;
    setModified(false);
    return CloseResult::Closed;
}

// --- commands ----------------------------------------------------------------

void CBWRepDoc::insertRouting(bool receipt)
{
    if (!routingAvailable_)
        return;
    ReplyTextPane& pane = textPane();
    // The namespace is needed because the member of the same name hides the free function. Each
    // call puts another line on top.
    pane.setText(replies::insertRouting(pane.text(), routingText_, receipt));
    record_.setMsgAttr(static_cast<std::uint16_t>(record_.msgAttr() | upload::msg_attr::kPrivate));
    updateAllViews(kHintReplyAttributes);
}

std::string CBWRepDoc::signature() const
{
    return buildSignature(store_);
}

TagList CBWRepDoc::fillTagList(std::string_view toName)
{
    TagList list;
    const auto bytes = readUserFile(taglineFile(store_));
    if (!bytes)
        return list;
    const std::tm local = upload::toLocal(localTime_, now());
    list.entries = buildTagList(parseTaglines(*bytes), toName, kind_, local);
    // A tagline of one character counts as none. When one is already set, selected stays empty and
    // the tagline is not changed.
    if (tagline_.size() < 2 && !list.entries.empty()) {
        const int r = random_ ? random_() : systemRandom();
        list.selected = randomTagIndex(list.entries.size(), r);
        tagline_ = list.entries[*list.selected];
    }
    return list;
}

void CBWRepDoc::setReplyFont(const settings::FontRecord& font)
{
    settings::writeFont(store_, settings::section::ReplyFont, font);
    // Set before the views are told, so a view that asks for replyFont during the update gets the
    // new font.
    replyFont_ = font;
    updateAllViews(kHintReplyFontChanged);
}

} // namespace tarvelo::replies
