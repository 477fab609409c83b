// The special list windows, Find's results and the entry points into
// reply writing: the parts of the navigator that need the window host.

#include <algorithm>
#include <system_error>

#include "bluewave/doc_files.h"
#include "bluewave/doc_texts.h"
#include "bluewave/message_loading.h"
#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "reading/commands.h"
#include "reading/find.h"
#include "reading/list_index.h"
#include "reading/messages.h"
#include "reading/navigator.h"
#include "reading/sorting.h"

namespace tarvelo::reading {

namespace fs = std::filesystem;
namespace docfile = bluewave::docfile;
using bluewave::CTarveloDoc;

namespace {

// Limits a count to what a 16-bit field holds: 70000 becomes 65535, where a bare cast would give
// 4464.
std::uint16_t clamp16(std::uint64_t n)
{
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(n, 0xFFFF));
}

// Removal is best effort: an empty path is skipped and an error is ignored, so callers can use it
// for cleanup without checking first.
void removeFile(const fs::path& file)
{
    std::error_code ec;
    if (!file.empty())
        fs::remove(file, ec);
}

// The prepared list becomes the window's list index file.
bool moveListInto(const fs::path& prepared, const fs::path& target)
{
    std::error_code ec;
    fs::rename(prepared, target, ec);
    if (!ec)
        return true;
    // Reached when the rename fails, for instance across file systems. The contents are copied
    // instead, and the prepared file is removed whether or not the copy worked, so no caller has
    // to clean it up.
    const docfile::Fd fd = docfile::openRead(prepared);
    const bool copied = fd.valid() &&
                        writeListFileBytes(target, docfile::readAt(fd, 0, static_cast<std::size_t>(
                                                                              docfile::sizeOf(fd))));
    removeFile(prepared);
    return copied;
}

// Keeps the host's busy state on for the life of a scope and turns it off on every way out,
// exceptions included. A null host is accepted and does nothing.
class BusyCursor {
public:
    explicit BusyCursor(WindowHost* host) : host_(host)
    {
        if (host_)
            host_->setBusy(true);
    }
    ~BusyCursor()
    {
        if (host_)
            host_->setBusy(false);
    }
    // A copy would turn the busy state off a second time, and too early.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    WindowHost* host_;
};

// The area of the message shown, for a list that is not one area's.
void followMessageArea(CTarveloDoc& doc)
{
    auto& pos = doc.position();
    // A negative offset stands for no record, and the cast to unsigned below would make it a huge
    // one.
    if (pos.recordOffset < 0)
        return;
    const auto mix = bluewave::readMix(doc.packetFile(".MIX"));
    const auto run = bluewave::findMixRunContaining(mix, std::uint64_t(pos.recordOffset));
    if (!run)
        return;
    // The total and personal count keep the list's own.
    const std::uint16_t total = pos.area.total();
    const std::uint16_t personal = pos.area.personal();
    pos.area = *run;
    pos.area.setTotal(total);
    pos.area.setPersonal(personal);
    // The old area's details are cleared first and the number is set from the run, so an area
    // absent from the .INF shows its number and no leftovers of the previous area.
    pos.areaInfo = bluewave::InfArea{};
    pos.areaInfo.setAreaNumber(run->areaNumber());
    if (const auto inf = bluewave::readInf(doc.packetFile(".INF"))) {
        if (const auto at = bluewave::findArea(inf->areas, run->areaNumber()))
            pos.areaInfo = inf->areas[*at];
    }
}

} // namespace

// Shows one entry of the window's list. In Marked and Search Results windows neighbouring entries
// can belong to different areas, so the area in the position has to follow the message; the other
// lists leave it alone.
void showListEntry(CTarveloDoc& doc, std::int32_t index)
{
    const auto& pos = doc.position();
    if (pos.personalList || pos.repliesList || !isMarkedOrSearchResults(doc)) {
        doc.showMessage(index);
        return;
    }
    doc.showMessage(index, true);
    followMessageArea(doc);
    // The views are told after followMessageArea, so that they find the area belonging to the new
    // message in the position.
    doc.updateAllViews(bluewave::kHintNewMessage);
}

// Opens a second window on the source's packet and turns it into the given list. The prepared
// file, if there is one, is used up here: it is moved into the new window, or deleted when no
// window opens. The length is the number of entries, except for the Personal list, which counts
// its own. Returns null when there is no host or the host opens nothing.
CTarveloDoc* Navigator::openListWindow(CTarveloDoc& source, ListWindow kind,
                                       const fs::path& prepared, std::uint32_t length)
{
    CTarveloDoc* window = host_ ? host_->openPacketWindow(source) : nullptr;
    if (!window) {
        removeFile(prepared);
        return nullptr;
    }
    auto& pos = window->position();
    const auto& from = source.position();
    // A list left from the window's opening must go, since ListEntries would take its offsets for
    // the new list. The Replies list writes none in its place.
    removeFile(window->listIndexFile());

    std::string areaNumber = from.area.areaNumber();
    std::uint16_t personal = 0;
    switch (kind) {
    case ListWindow::Personal: {
        const auto idx = platform::findNoCase(source.packetDirectory(), bluewave::kPersonalIdxName);
        const docfile::Fd fd = idx ? docfile::openRead(*idx) : docfile::Fd{};
        const std::string entries =
            docfile::readAt(fd, 0, static_cast<std::size_t>(docfile::sizeOf(fd)));
        writeListFileBytes(window->listIndexFile(), entries);
        // The length passed in is replaced by the number of whole entries in the index, which is
        // why readPersonal can pass 0.
        length = static_cast<std::uint32_t>(entries.size() / bluewave::PersonalIdxEntry::kSize);
        areaNumber = text::PersonalWindowArea;
        personal = clamp16(length);
        pos.personalList = true;
        pos.repliesList = false;
        break;
    }
    case ListWindow::Replies:
        areaNumber = text::RepliesWindowArea;
        personal = clamp16(length);
        pos.personalList = false;
        pos.repliesList = true;
        break;
    // Marked and Search Results keep the source's area number and are known afterwards by the
    // suffix added to the title, which isMarkedOrSearchResults looks for. Only Marked also reports
    // its length as the personal count.
    case ListWindow::Marked:
        moveListInto(prepared, window->listIndexFile());
        personal = clamp16(length);
        window->setTitle(window->title() + std::string(text::MarkedSuffix));
        break;
    case ListWindow::SearchResults:
        moveListInto(prepared, window->listIndexFile());
        window->setTitle(window->title() + std::string(text::SearchResultsSuffix));
        break;
    }
    // The new window entered its packet like any other, perhaps into the
    // Personal list; a Marked or Search Results list is neither.
    if (kind == ListWindow::Marked || kind == ListWindow::SearchResults) {
        pos.personalList = false;
        pos.repliesList = false;
    }

    // An index of -1 stands before the first entry, so the step forward at the end starts from the
    // top of the list. The area record has to be complete by then, because the list takes its
    // length from the total.
    pos.currentIndex = -1;
    pos.area = bluewave::MixRecord{};
    pos.area.setAreaNumber(areaNumber);
    // The source's start offset is kept as the base from which ListEntries computes entries that
    // the index file does not hold.
    pos.area.setFtiOffset(from.area.ftiOffset());
    pos.area.setTotal(clamp16(length));
    pos.area.setPersonal(personal);
    pos.areaInfo = from.areaInfo;

    // A reply is shown by its index directly, as this list has no index file of packet messages to
    // step through.
    if (kind == ListWindow::Replies)
        window->showMessage(0);
    else
        nextMessage(*window);
    return window;
}

CTarveloDoc* Navigator::readPersonal(CTarveloDoc& doc)
{
    // The index is built before it is looked up, so a packet opened for the first time is not
    // mistaken for one without personal mail.
    doc.buildPersonalIndex();
    const auto idx = platform::findNoCase(doc.packetDirectory(), bluewave::kPersonalIdxName);
    // A file that is missing, cannot be measured or is shorter than one entry counts as no
    // personal mail, and no window is opened.
    if (!idx || docfile::regularFileSize(*idx).value_or(0) < bluewave::PersonalIdxEntry::kSize) {
        prompter_.tell(std::string(text::NoPersonalMail));
        return nullptr;
    }
    return openListWindow(doc, ListWindow::Personal, {}, 0);
}

CTarveloDoc* Navigator::moveToReplies(CTarveloDoc& doc)
{
    const std::uint32_t replies = doc.storedReplyCount();
    if (replies == 0) {
        prompter_.tell(std::string(text::NoRepliesFound));
        return nullptr;
    }
    return openListWindow(doc, ListWindow::Replies, {}, replies);
}

// Takes over listFile, which openListWindow moves or deletes. Its length follows from the size at
// four bytes an entry: 40 bytes make a list of 10, and a file that cannot be measured makes one of
// 0.
CTarveloDoc* Navigator::openMarkedWindow(CTarveloDoc& doc, const fs::path& listFile)
{
    const std::uint64_t size = docfile::regularFileSize(listFile).value_or(0);
    return openListWindow(doc, ListWindow::Marked, listFile, static_cast<std::uint32_t>(size / 4));
}

CTarveloDoc* Navigator::find(CTarveloDoc& doc, const std::string& phrase, int attributes)
{
    // The phrase is remembered before the search, so it enters the history even when nothing
    // matches. It is kept as the user typed it, while the search gets the CP437 form.
    rememberFind(store_, phrase, attributes);
    std::vector<std::uint32_t> matches;
    {
        // The inner block ends the busy state before the prompter may tell the user that nothing
        // was found.
        const BusyCursor busy(host_);
        matches = findMatches(doc, platform::userTextToCp437(phrase), attributes);
    }
    if (matches.empty()) {
        prompter_.tell(std::string(text::NoMatchesFound));
        return nullptr;
    }
    // A list is at most as long as a 16-bit total can say.
    if (matches.size() > 0xFFFF)
        matches.resize(0xFFFF);
    // The matches wait in the packet's .tmp file until openListWindow moves them into the new
    // window's own list file.
    const fs::path results = doc.packetFile(".tmp");
    if (!writeListFile(results, matches))
        return nullptr;
    return openListWindow(doc, ListWindow::SearchResults, results,
                          static_cast<std::uint32_t>(matches.size()));
}

void Navigator::messageListInReplies(CTarveloDoc& doc)
{
    if (!host_)
        return;
    auto& pos = doc.position();
    const RepliesDialogResult result =
        host_->runRepliesDialog(doc, doc.storedReplyCount(), pos.currentIndex);
    // The dialog counts replies from 1 and showMessage from 0, so selection 3 shows entry 2, and 0
    // means none was chosen.
    if (result.ok && result.selected > 0) {
        doc.showMessage(result.selected - 1);
    } else if (doc.storedReplyCount() == 0 && pos.repliesList) {
        // With no stored replies left, the reply on display may no longer exist. Text, header and
        // area details are cleared together so that no part of it stays on screen.
        doc.setMessageText(std::string(bluewave::text::EmptyArea));
        pos.header = bluewave::FtiRecord{};
        pos.areaInfo = bluewave::InfArea{};
        doc.updateAllViews(bluewave::kHintNewMessage);
    }
    // Runs whatever the dialog returned, so the views also catch up when nothing was selected.
    doc.updateAllViews(0);
}

void Navigator::enter(CTarveloDoc& doc)
{
    if (!host_)
        return;
    {
        const BusyCursor busy(host_);
        const auto& pos = doc.position();
        // In the Replies list the entry shown is opened for editing, numbered from 1, so index 0
        // is reply 1. In other lists a new message is started, and the number is 0.
        if (pos.repliesList)
            host_->openReplyWindow(doc, ReplyMode::StoredReply,
                                   static_cast<std::uint32_t>(pos.currentIndex + 1));
        else
            host_->openReplyWindow(doc, ReplyMode::NewMessage, 0);
    }
    doc.setModified(true);
}

void Navigator::reply(CTarveloDoc& doc)
{
    if (!host_)
        return;
    host_->openReplyWindow(doc, ReplyMode::Reply, 0);
    doc.setModified(true);
}

void Navigator::newWindow(CTarveloDoc& doc)
{
    if (host_)
        host_->openPacketWindow(doc);
}

void Navigator::pageDown(CTarveloDoc& doc)
{
    if (host_)
        host_->scrollMessageText(doc, ScrollPage::Down);
}

void Navigator::pageUp(CTarveloDoc& doc)
{
    if (host_)
        host_->scrollMessageText(doc, ScrollPage::Up);
}

// Returns true when the command belongs to the navigator, even if it had nothing to do, such as
// moving to replies when there are none. False leaves the command to the caller.
bool Navigator::execute(CTarveloDoc& doc, int commandId)
{
    switch (commandId) {
    case command::kNextMessage:
        nextMessage(doc);
        return true;
    case command::kPreviousMessage:
        previousMessage(doc);
        return true;
    case command::kNextArea:
        nextArea(doc);
        return true;
    case command::kPreviousArea:
        previousArea(doc);
        return true;
    case command::kReadPersonal:
        readPersonal(doc);
        return true;
    case command::kMoveToReplies:
        moveToReplies(doc);
        return true;
    case command::kMessagesList:
        // Only the Replies list is handled here; for other lists the command is reported as not
        // handled.
        if (!doc.position().repliesList)
            return false;
        messageListInReplies(doc);
        return true;
    case command::kMessageEnter:
        enter(doc);
        return true;
    case command::kMessageReply:
        reply(doc);
        return true;
    case command::kNewWindow:
        newWindow(doc);
        return true;
    case command::kPageDown:
        pageDown(doc);
        return true;
    case command::kPageUp:
        pageUp(doc);
        return true;
    default:
        break;
    }
    // Sort commands are recognised by sortModeOfCommand instead of by cases above, so a new sort
    // mode needs no change in this switch.
    if (const auto mode = sortModeOfCommand(commandId)) {
        sort(doc, *mode);
        return true;
    }
    return false;
}

} // namespace tarvelo::reading
