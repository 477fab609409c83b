/*
 * Moves the document between messages, areas and the Personal and Replies lists. Running off the
 * end of a list can lead on to another area and, with wrapping on, round a ring: the areas of
 * .MIX, then Replies, then Personal, then the first area again; going back follows it the other
 * way. The moves share the document's position, which they change before asking the document to
 * show a message or an empty area. On entering an area the order matters: the area record is set
 * first, then the list file is sorted or removed, and the starting message is chosen last.
 */
#include "reading/navigator.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "bluewave/doc_files.h"
#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "platform/files.h"
#include "reading/list_index.h"
#include "reading/messages.h"
#include "reading/sorting.h"
#include "reading/twit_filter.h"
#include "settings/keys.h"

namespace tarvelo::reading {

namespace fs = std::filesystem;
namespace docfile = bluewave::docfile;
using bluewave::CTarveloDoc;
using bluewave::FtiRecord;
using bluewave::InfArea;
using bluewave::MixRecord;

namespace {

// The area record counts in 16 bits. A plain cast would turn 70000 into 4464; this holds it at
// 65535.
std::uint16_t clamp16(std::uint64_t n)
{
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(n, 0xFFFF));
}

// The error code form keeps a list file that is not there, or cannot be removed, from throwing;
// the result is ignored.
void removeListFile(const CTarveloDoc& doc)
{
    std::error_code ec;
    if (!doc.listIndexFile().empty())
        fs::remove(doc.listIndexFile(), ec);
}

// The first record from `start` on, going round, that has messages. Coming
// back to `origin` (the area the search set out from) takes the first
// record of .MIX instead, as does a .MIX without messages anywhere.
std::optional<std::size_t> walkForward(std::span<const MixRecord> mix, std::size_t start,
                                       std::optional<std::size_t> origin)
{
    if (mix.empty())
        return std::nullopt;
    // With four records, start 3 and origin 2 the order is 3, 0, 1, and reaching 2 ends the walk
    // with 0. The record returned then may have no messages, so the caller must check its total.
    for (std::size_t k = 0; k < mix.size(); ++k) {
        const std::size_t j = (start + k) % mix.size();
        if (origin && j == *origin)
            return 0;
        if (mix[j].total() > 0)
            return j;
    }
    return 0;
}

// The last record at or before `from` that has messages.
std::optional<std::size_t> walkBack(std::span<const MixRecord> mix, std::int64_t from)
{
    // The index is signed so that the loop can step below 0 and stop. Callers at the first area
    // pass -1, which finds nothing.
    for (std::int64_t j = std::min<std::int64_t>(from, std::int64_t(mix.size()) - 1); j >= 0; --j) {
        if (mix[std::size_t(j)].total() > 0)
            return std::size_t(j);
    }
    return std::nullopt;
}

InfArea areaInformation(const CTarveloDoc& doc, const std::string& number)
{
    if (const auto inf = bluewave::readInf(doc.packetFile(".INF"))) {
        if (const auto at = bluewave::findArea(inf->areas, number))
            return inf->areas[*at];
    }
    // No record of that number: the area shows under its number alone.
    InfArea none;
    none.setAreaNumber(number);
    return none;
}

std::string readWhole(const fs::path& path)
{
    const docfile::Fd fd = docfile::openRead(path);
    return docfile::readAt(fd, 0, static_cast<std::size_t>(docfile::sizeOf(fd)));
}

// The status bytes the walk to the first unread message looks at. It mostly
// stops at the first entry: one block is read, and the whole file only once
// the walk goes past that block.
class StatusBytes {
public:
    explicit StatusBytes(const fs::path& xti) : fd_(docfile::openRead(xti))
    {
        size_ = docfile::sizeOf(fd_);
    }

    // The first miss reads the 4096-byte block around the position: 5000 loads bytes from 4096 on.
    // The next miss reads the whole file. A position past the end counts as unread.
    bool isRead(std::uint64_t at)
    {
        if (at >= size_)
            return false;
        if (at < first_ || at - first_ >= bytes_.size()) {
            if (!wholeOnMiss_) {
                first_ = at - at % kBlock;
                bytes_ = docfile::readAt(fd_, first_, kBlock);
                wholeOnMiss_ = true;
            } else {
                first_ = 0;
                bytes_ = docfile::readAt(fd_, 0, static_cast<std::size_t>(size_));
            }
            // The read may return less than was asked for, so the position is checked again before
            // the byte is used.
            if (at < first_ || at - first_ >= bytes_.size())
                return false;
        }
        return (static_cast<unsigned char>(bytes_[at - first_]) & bluewave::xti_flag::kRead) != 0;
    }

private:
    static constexpr std::uint64_t kBlock = 4096;
    docfile::Fd fd_;
    std::uint64_t size_ = 0;
    std::uint64_t first_ = 0;
    std::string bytes_;
    bool wholeOnMiss_ = false;
};

// When no file matches, the usual name in the packet directory is returned, so the caller has a
// path to open either way.
fs::path personalIdxPath(const CTarveloDoc& doc)
{
    return platform::findNoCase(doc.packetDirectory(), bluewave::kPersonalIdxName)
        .value_or(doc.packetDirectory() / bluewave::kPersonalIdxName);
}

} // namespace

Navigator::Navigator(settings::Store& store, platform::Prompter& prompter, WindowHost* host)
    : store_(store), prompter_(prompter), host_(host)
{
}

// With no filters set the record is not read at all. A record that cannot be read is judged as a
// blank one.
bool Navigator::filteredAt(const CTarveloDoc& doc, std::uint32_t offset,
                           const TwitFilter& filter) const
{
    if (filter.empty())
        return false;
    auto record = bluewave::readFti(doc.packetFile(".FTI"), offset).value_or(FtiRecord{});
    record.terminateTexts();
    return filter.isFiltered(record);
}

// --- messages ------------------------------------------------------------------

void Navigator::nextMessage(CTarveloDoc& doc)
{
    const auto& pos = doc.position();
    const ListEntries list = ListEntries::of(doc);
    const TwitFilter filter(store_);
    // Filters apply to the packet's messages, not to the user's replies.
    const bool filtering = !pos.repliesList;
    // The end is tested before the step, so filtered messages at the end count as the end of the
    // list. In a list of 5 at index 3, with entry 4 filtered, i becomes 4 and the end is reached.
    // The document's position stays unchanged until a message is found.
    for (std::int32_t i = pos.currentIndex;;) {
        if (i >= list.length() - 1) {
            if (isMarkedOrSearchResults(doc) || store_.get(settings::key::JumpAreas) == 0)
                prompter_.tell(std::string(text::LastMessageInArea));
            else
                nextArea(doc);
            return;
        }
        ++i;
        if (!filtering || !filteredAt(doc, list.offset(i), filter)) {
            showListEntry(doc, i);
            return;
        }
    }
}

void Navigator::previousMessage(CTarveloDoc& doc)
{
    const auto& pos = doc.position();
    const ListEntries list = ListEntries::of(doc);
    const TwitFilter filter(store_);
    const bool filtering = !pos.repliesList;
    // An index beyond the list is brought back to its length, so the first step down lands on the
    // last entry.
    for (std::int32_t i = std::min(pos.currentIndex, list.length());;) {
        if (i <= 0) {
            if (isMarkedOrSearchResults(doc) || store_.get(settings::key::JumpAreas) == 0)
                prompter_.tell(std::string(text::FirstMessageInArea));
            else
                previousArea(doc);
            return;
        }
        --i;
        if (!filtering || !filteredAt(doc, list.offset(i), filter)) {
            showListEntry(doc, i);
            return;
        }
    }
}

// --- areas ----------------------------------------------------------------------

void Navigator::nextArea(CTarveloDoc& doc)
{
    auto& pos = doc.position();
    const auto mix = bluewave::readMix(doc.packetFile(".MIX"));
    const bool inPersonal = pos.personalList;
    const bool inReplies = pos.repliesList;
    const bool inPseudoArea = inPersonal || inReplies;

    std::optional<std::size_t> here;
    if (!inPseudoArea)
        here = bluewave::findMix(mix, pos.area.areaNumber());
    // Replies come after the last area, so they are an end. Personal comes before the first area
    // and is an end just when there are no areas. An area whose number is not in .MIX also counts
    // as the end.
    const bool atEnd = inReplies || (inPersonal && mix.empty()) ||
                       (!inPseudoArea && (!here || *here + 1 >= mix.size()));

    if (atEnd) {
        if (store_.get(settings::key::WrapAreas) == 0) {
            prompter_.tell(std::string(text::LastArea));
            return;
        }
        // Replies are tried before Personal, in the order of the ring, and a list that is being
        // left is not entered again. If neither applies, the search goes on with the first area.
        if (!inReplies && doc.storedReplyCount() > 0) {
            enterRepliesArea(doc);
            return;
        }
        if (!inPersonal && doc.personalCount() >= 1) {
            enterPersonalArea(doc);
            return;
        }
    }
    // From the Personal list the areas start again at the first one.
    const std::size_t start = here && !atEnd ? *here + 1 : 0;
    landOn(doc, mix, walkForward(mix, start, here), inPseudoArea);
}

void Navigator::previousArea(CTarveloDoc& doc)
{
    const auto& pos = doc.position();
    const auto mix = bluewave::readMix(doc.packetFile(".MIX"));
    const std::int32_t savedIndex = pos.currentIndex;

    // Personal lies before the first area, so going back from it is already the beginning.
    if (pos.personalList) {
        beginningOfAreas(doc, mix, savedIndex);
        return;
    }
    // Replies lie after the last area, so going back from them gives the last area with messages.
    if (pos.repliesList) {
        if (const auto j = walkBack(mix, std::int64_t(mix.size()) - 1))
            landOn(doc, mix, j, true);
        else
            beginningOfAreas(doc, mix, savedIndex);
        return;
    }

    // The sum covers the records up to and including the present one. If it is 0, record 0 has no
    // messages either, so landOn stays in the list and shows its first entry.
    const auto here = bluewave::findMix(mix, pos.area.areaNumber());
    const std::size_t upTo = here ? *here + 1 : mix.size();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < upTo; ++i)
        sum += mix[i].total();
    if (sum == 0) {
        landOn(doc, mix, mix.empty() ? std::nullopt : std::optional<std::size_t>(0), false);
        return;
    }
    if (!here) {
        landOn(doc, mix, mix.size() - 1, false);
        return;
    }
    if (const auto j = walkBack(mix, std::int64_t(*here) - 1))
        landOn(doc, mix, j, false);
    else
        beginningOfAreas(doc, mix, savedIndex);
}

// Going back past the first area. Without wrapping the index is put back and the user is told.
// With it, Personal leads to Replies if there are any, an ordinary area leads to Personal, and
// what remains goes to the last area with messages.
void Navigator::beginningOfAreas(CTarveloDoc& doc, std::span<const MixRecord> mix,
                                 std::int32_t savedIndex)
{
    auto& pos = doc.position();
    const bool inPersonal = pos.personalList;
    const bool inReplies = pos.repliesList;
    if (store_.get(settings::key::WrapAreas) == 0) {
        pos.currentIndex = savedIndex;
        prompter_.tell(std::string(text::FirstArea));
        return;
    }
    if (inPersonal && doc.storedReplyCount() > 0) {
        enterRepliesArea(doc);
        return;
    }
    if (!inPersonal && !inReplies && doc.personalCount() > 0) {
        enterPersonalArea(doc);
        return;
    }
    // The flags are read before landOn clears them, so it still learns that a pseudo-area is being
    // left.
    landOn(doc, mix, walkBack(mix, std::int64_t(mix.size()) - 1), inPersonal || inReplies);
}

void Navigator::landOn(CTarveloDoc& doc, std::span<const MixRecord> mix,
                       std::optional<std::size_t> index, bool leavingPseudoArea)
{
    auto& pos = doc.position();
    pos.personalList = false;
    pos.repliesList = false;
    // The total is checked here because walkForward can return record 0 without messages in it.
    if (index && mix[*index].total() > 0) {
        enterArea(doc, mix[*index]);
        return;
    }
    if (leavingPseudoArea) {
        showNoMessages(doc, mix);
        return;
    }
    // Nothing else to go to: the list stays and shows its first entry.
    doc.showMessage(0);
}

// The first area's record stands in with its total set to 0, and the list file goes, so no entries
// of the list just left remain behind the empty window.
void Navigator::showNoMessages(CTarveloDoc& doc, std::span<const MixRecord> mix)
{
    auto& pos = doc.position();
    pos.area = mix.empty() ? MixRecord{} : mix.front();
    pos.area.setTotal(0);
    pos.areaInfo = InfArea{};
    pos.currentIndex = 0;
    removeListFile(doc);
    doc.showEmptyArea();
}

// --- entering lists -----------------------------------------------------------

void Navigator::enterPacket(CTarveloDoc& doc)
{
    // Personal mail comes first, then the first area with messages. A packet with neither shows an
    // empty area.
    if (doc.personalCount() > 0) {
        enterPersonalArea(doc);
        return;
    }
    const auto mix = bluewave::readMix(doc.packetFile(".MIX"));
    const auto first = std::find_if(mix.begin(), mix.end(),
                                    [](const MixRecord& r) { return r.total() > 0; });
    if (first != mix.end()) {
        enterArea(doc, *first);
        return;
    }
    auto& pos = doc.position();
    pos.area = mix.empty() ? MixRecord{} : mix.front();
    pos.area.setTotal(0);
    pos.currentIndex = 0;
    removeListFile(doc);
    doc.showEmptyArea();
}

// The position is filled before the sort, which is given the document and not the area record, and
// before the search for the first unread message.
void Navigator::enterArea(CTarveloDoc& doc, const MixRecord& area)
{
    auto& pos = doc.position();
    pos.personalList = false;
    pos.repliesList = false;
    pos.areaInfo = areaInformation(doc, area.areaNumber());
    pos.area = area;
    pos.recordOffset = area.ftiOffset();
    pos.currentIndex = 0;
    if (area.total() == 0) {
        removeListFile(doc);
        doc.showEmptyArea();
        return;
    }
    // A list left from another area must never stand for this one: without
    // a fresh sort the area is read in file order.
    const int mode = pos.sortMode;
    // A mode outside the known range is not passed to the sort; it leads to file order, as a
    // failed sort does.
    const bool sortable = mode >= kSortNumber && mode <= kSortDate;
    if (!sortable || !sortAreaRecords(doc, mode, store_, prompter_))
        removeListFile(doc);
    positionOnFirstUnread(doc);
    doc.showMessage(pos.currentIndex);
}

void Navigator::enterPersonalArea(CTarveloDoc& doc)
{
    auto& pos = doc.position();
    pos.personalList = true;
    pos.repliesList = false;
    const std::string entries = readWhole(personalIdxPath(doc));
    // The Personal index becomes the list file byte for byte, so the list code can walk it like a
    // sorted area. This must come before the first unread message is looked for.
    writeListFileBytes(doc.listIndexFile(), entries);
    // The division drops an incomplete entry at the end of the file.
    pos.area.setTotal(clamp16(entries.size() / bluewave::PersonalIdxEntry::kSize));
    pos.currentIndex = -1;
    pos.recordOffset = pos.area.ftiOffset();
    if (pos.area.total() == 0) {
        pos.currentIndex = 0;
        doc.showEmptyArea();
        return;
    }
    positionOnFirstUnread(doc);
    doc.showMessage(pos.currentIndex);
}

// Replies have no record in .MIX, so the position is given a made-up area with its own number and
// title. Opening starts at the first reply, with no search for unread ones.
void Navigator::enterRepliesArea(CTarveloDoc& doc)
{
    auto& pos = doc.position();
    const std::uint32_t replies = doc.storedReplyCount();
    pos.area.setTotal(clamp16(replies));
    pos.area.setAreaNumber(text::RepliesAreaNumber);
    pos.area.setPersonal(0);
    pos.areaInfo = InfArea{};
    pos.areaInfo.setAreaNumber(text::RepliesAreaNumber);
    pos.areaInfo.setEchoTag(text::RepliesAreaNumber);
    pos.areaInfo.setTitle(text::RepliesTitle);
    pos.personalList = false;
    pos.repliesList = true;
    pos.currentIndex = 0;
    if (replies == 0) {
        doc.showEmptyArea();
        return;
    }
    doc.showMessage(0);
}

// Chooses the entry just before the first unread one, so that going to the next message leads to
// it. If entries 0 to 4 are read and 5 is not, the index is 4; if 4 is filtered, it is 3. An
// unread first entry is chosen itself.
void Navigator::positionOnFirstUnread(CTarveloDoc& doc)
{
    auto& pos = doc.position();
    pos.currentIndex = 0;
    const ListEntries list = ListEntries::of(doc);
    const std::int32_t length = list.length();
    if (length <= 0)
        return;
    // A missing or short status file leaves messages unread.
    StatusBytes status(doc.packetFile(".XTI"));
    const auto isRead = [&](std::int32_t i) {
        return status.isRead(std::uint64_t{list.globalNumber(i)} * bluewave::XtiRecord::kSize);
    };
    const TwitFilter filter(store_);
    const auto filtered = [&](std::int32_t i) { return filteredAt(doc, list.offset(i), filter); };

    // The length stands for no unread message found; the entry before it is then the last of the
    // list.
    std::int32_t firstUnread = length;
    for (std::int32_t i = 0; i < length; ++i) {
        // The status is tested first because it mostly comes from memory, while the filter reads a
        // record from .FTI.
        if (!isRead(i) && !filtered(i)) {
            firstUnread = i;
            break;
        }
    }
    std::int32_t at = 0;
    if (firstUnread > 0) {
        at = firstUnread - 1;
        while (at >= 0 && filtered(at))
            --at;
        // The entries before the unread one are all filtered, so the unread one itself is taken,
        // or the last entry if there is none.
        if (at < 0)
            at = firstUnread < length ? firstUnread : length - 1;
    }
    pos.currentIndex = at;
    pos.recordOffset = list.offset(at);
}

bool Navigator::sort(CTarveloDoc& doc, int mode)
{
    return sortArea(doc, mode, store_, prompter_);
}

} // namespace tarvelo::reading
