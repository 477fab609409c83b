/*
 * Makes, reloads and queries the list file behind the Areas dialog, and turns a picked entry into
 * the window's area or a QMAIL request. fill has to run first: it loads records_ and replyCount_,
 * which the lookups by index or title, choose and requestQmail work from, so an index has meaning
 * only for the latest fill. The list file is built once for each showAll value, and later fills
 * overwrite just its first record. Since its counts can be old, choose goes back to the packet's
 * files, and enterChosenArea passes the outcome to the Navigator.
 */
#include "reading/area_list.h"

#include <algorithm>
#include <cstdio>

#include "bluewave/doc_files.h"
#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "platform/files.h"
#include "qwk/door_files.h"
#include "reading/navigator.h"
#include "upload/upl_file.h"
#include "upload/upload_records.h"

namespace tarvelo::reading {

namespace fs = std::filesystem;
namespace docfile = bluewave::docfile;
using bluewave::InfArea;
using bluewave::MixRecord;
using qwk::AreaListRecord;

namespace {

constexpr std::string_view kPersonalTitle = "Personal";
constexpr std::string_view kRepliesTitle = "Replies";
constexpr std::uint16_t kQmailAttributes = 6;

// Counts too large for a 16-bit record field stop at 65535 instead of wrapping; 70000 would
// otherwise be stored as 4464.
std::uint16_t clamp16(std::uint64_t n)
{
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(n, 0xFFFF));
}

// Finds the file whatever the letter case of its name on disk. With no match the plain joined path
// comes back, so callers still have a name to try, and fill one to create.
fs::path fileOf(const AreaListSource& source, std::string_view extension)
{
    const std::string name = source.packetId + std::string(extension);
    return platform::findNoCase(source.packetDir, name).value_or(source.packetDir / name);
}

// The view points into r, so a temporary record may be passed only where the bytes are used within
// the same expression, as fill does.
std::string_view bytesView(const AreaListRecord& r)
{
    return docfile::textOf(r.bytes);
}

// The records of a packet's areas in .INF order, counts from .MIX: each
// .MIX search goes on from where the last one stopped, as .MIX follows the
// .INF order.
std::vector<AreaListRecord> areaRecords(const AreaListSource& source, bool showAll)
{
    std::vector<AreaListRecord> out;
    const auto inf = bluewave::readInf(fileOf(source, ".INF"));
    if (!inf)
        return out;
    const std::vector<MixRecord> mix = bluewave::readMix(fileOf(source, ".MIX"));
    // Without a status file nothing tells read from unread: every area shows.
    const bool noStatus = docfile::regularFileSize(fileOf(source, ".XTI")).value_or(0) == 0;
    // Moves past a .MIX record only when it matched. With .MIX holding areas 1, 4 and 9, finding 4
    // sets it to 2; an .INF area 5 then finds nothing and leaves it at 2, so 9 is still found.
    std::size_t from = 0;
    for (const InfArea& area : inf->areas) {
        std::uint16_t total = 0;
        std::uint16_t personal = 0;
        // Inactive areas skip the search and keep zero counts, so they are listed only with
        // showAll or when there is no status file.
        if (area.flags() & bluewave::area_flag::kActive) {
            for (std::size_t i = from; i < mix.size(); ++i) {
                if (mix[i].areaNumber() == area.areaNumber()) {
                    total = mix[i].total();
                    personal = mix[i].personal();
                    from = i + 1;
                    break;
                }
            }
        }
        if (showAll || noStatus || total > 0)
            out.push_back(AreaListRecord::make(area.areaNumber(), area.echoTag(), area.title(),
                                               total, personal));
    }
    return out;
}

} // namespace

// Takes a snapshot: the list does not follow later changes of the window's area or personal count
// until a new source is made.
AreaListSource areaListSourceOf(const bluewave::CTarveloDoc& doc)
{
    AreaListSource source;
    source.packetDir = doc.packetDirectory();
    source.packetId = doc.packetId();
    source.replyDir = doc.replyDirectory();
    source.kind = doc.packetKind();
    source.personalCount = doc.personalCount();
    source.personalList = doc.position().personalList;
    source.repliesList = doc.position().repliesList;
    source.currentTitle = doc.position().areaInfo.title();
    return source;
}

fs::path AreaList::listFile(bool showAll) const
{
    return fileOf(source_, showAll ? qwk::ext::Al1 : qwk::ext::Al0);
}

std::optional<std::int32_t> AreaList::fill(bool showAll)
{
    records_.clear();
    replyCount_ = upload::storedReplyCount(
        upload::replyDirFile(source_.replyDir, source_.packetId, upload::ext::Upl));
    const fs::path file = listFile(showAll);

    // If the file opens, the list was made earlier and only the record at offset 0 is replaced.
    // That relies on Replies being written first below; in any other place the refresh would
    // overwrite an area.
    docfile::Fd fd = docfile::openReadWrite(file);
    if (!fd.valid()) {
        // First use: the whole list, the pseudo-areas on top.
        std::string bytes(bytesView(qwk::repliesRecord(clamp16(replyCount_))));
        // Personal comes second and only when it has messages, so the packet's areas begin at
        // index 2 with it and at index 1 without it.
        if (source_.personalCount > 0)
            bytes += bytesView(qwk::personalRecordAll(clamp16(source_.personalCount)));
        for (const AreaListRecord& r : areaRecords(source_, showAll))
            bytes += bytesView(r);
        if (!docfile::writeNewFile(file, bytes))
            return std::nullopt;
        fd = docfile::openRead(file);
    } else if (!docfile::writeAt(fd, 0, bytesView(qwk::repliesRecord(clamp16(replyCount_))))) {
        return std::nullopt;
    }
    // Both paths read the list back from disk, so records_ holds what the file has, including the
    // fresh Replies count.
    records_ = qwk::readAreaList(file);
    if (records_.empty())
        return std::nullopt;

    // A window on the personal or replies list is matched by that list's title, not by the area
    // title it still carries; personalList is tested first.
    std::string title = source_.currentTitle;
    if (source_.personalList)
        title = "Personal Messages";
    else if (source_.repliesList)
        title = std::string(kRepliesTitle);
    if (!title.empty())
        if (const auto at = findTitle(title))
            return at;
    // Entry 0 is Replies, so the selection falls on it only when nothing follows it.
    return count() > 1 ? 1 : 0;
}

// The pointer leads into records_, so the next fill makes it invalid.
const AreaListRecord* AreaList::record(std::int32_t i) const
{
    if (i < 0 || i >= count())
        return nullptr;
    return &records_[static_cast<std::size_t>(i)];
}

std::string AreaList::itemText(std::int32_t i) const
{
    const AreaListRecord* r = record(i);
    if (!r)
        return {};
    return r->areaNumber() + '\t' + r->title() + '\t' + std::to_string(r->total()) + " total\t" +
           std::to_string(r->personal()) + " personal\t";
}

std::optional<std::int32_t> AreaList::findTitle(std::string_view title) const
{
    for (std::int32_t i = 0; i < count(); ++i)
        if (records_[static_cast<std::size_t>(i)].title() == title)
            return i;
    return std::nullopt;
}

// The entry's number decides the route: the two pseudo-numbers are answered without .INF, any
// other is looked up afresh in .INF and .MIX.
std::optional<AreaList::Choice> AreaList::choose(std::int32_t i) const
{
    const AreaListRecord* r = record(i);
    if (!r)
        return std::nullopt;
    Choice choice;
    const std::string number = r->areaNumber();
    if (number == qwk::kPersonalNumber) {
        // The count the window will read, not the one the list kept.
        const auto idx = platform::findNoCase(source_.packetDir, bluewave::kPersonalIdxName);
        const std::uint64_t size = idx ? docfile::regularFileSize(*idx).value_or(0) : 0;
        // Only whole index entries count: a file of two and a half entries gives 2, and a missing
        // file gives 0.
        const std::uint16_t total = clamp16(size / bluewave::PersonalIdxEntry::kSize);
        choice.kind = Kind::Personal;
        choice.area.setAreaNumber(number);
        choice.area.setTotal(total);
        choice.area.setPersonal(total);
        choice.info.setAreaNumber(number);
        choice.info.setEchoTag(number);
        choice.info.setTitle(kPersonalTitle);
        return choice;
    }
    if (number == qwk::kRepliesNumber) {
        choice.kind = Kind::Replies;
        choice.area.setAreaNumber(number);
        // This is the count taken by the last fill; .UPL is not read again here.
        choice.area.setTotal(clamp16(replyCount_));
        choice.info.setAreaNumber(number);
        choice.info.setEchoTag(number);
        choice.info.setTitle(kRepliesTitle);
        return choice;
    }
    const auto inf = bluewave::readInf(fileOf(source_, ".INF"));
    const auto at = inf ? bluewave::findArea(inf->areas, number) : std::nullopt;
    if (!at)
        return choice; // nothing found: an empty area
    choice.info = inf->areas[*at];
    // Without a .MIX record, choice.area keeps its empty number, which enterChosenArea tests for.
    if (const auto mix = bluewave::readMixFor(fileOf(source_, ".MIX"), number))
        choice.area = *mix;
    return choice;
}

// The order is .UPL header, empty text file, then reply record, so no record is appended before
// the file it names exists.
bool AreaList::requestQmail(std::int32_t i, bool add, const bluewave::InfHeader& inf,
                            std::int64_t now) const
{
    const AreaListRecord* r = record(i);
    if (!r || !upload::ensureUplFile(source_.replyDir, source_.packetId, inf))
        return false;
    std::string area = r->areaNumber();
    // The number is cut at its first blank to serve as a file name: "12  " gives "12". Without a
    // blank, find returns npos and the whole number stays.
    area = area.substr(0, area.find(' '));
    std::string name;
    // With 12.001 and 12.002 taken, the request becomes 12.003. If none of the 999 names can be
    // made, no record is appended.
    for (int n = 1; n <= 999 && name.empty(); ++n) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".%03d", n);
        const std::string candidate = area + ext;
        // the first free name, made empty; an existing file is never touched
        if (docfile::createExclusive(source_.replyDir / candidate).valid())
            name = candidate;
    }
    if (name.empty())
        return false;
    upload::UplRecord reply;
    reply.setFrom(inf.loginName());
    const qwk::DoorId door = qwk::readDoorId(qwk::readPacketFile(source_.packetDir, qwk::kDoorId));
    reply.setTo(door.controlName.empty() ? std::string(qwk::kDefaultControlName) : door.controlName);
    reply.setSubject(add ? "ADD" : "DROP");
    reply.setMsgAttr(kQmailAttributes);
    reply.setDate(static_cast<std::uint32_t>(now));
    reply.setFileName(name);
    reply.setEchoTag(r->echoTag());
    const fs::path upl = upload::replyDirFile(source_.replyDir, source_.packetId, upload::ext::Upl);
    if (upload::appendReply(upl, reply))
        return true;
    // Without its record the text file would be an orphan, so it is removed again. The error code
    // form does not throw if the removal fails, and the answer is false either way.
    std::error_code ec;
    fs::remove(source_.replyDir / name, ec);
    return false;
}

// Reads DOOR.ID on each call and uses no list entry, so it needs no fill before it.
bool AreaList::boardAccepts(bool add) const
{
    return qwk::readDoorId(qwk::readPacketFile(source_.packetDir, qwk::kDoorId)).accepts(add ? "ADD" : "DROP");
}

// enterPersonalArea gets only the document, so the chosen area and info must be in its position
// before the call. For an ordinary area the .INF record is set after enterArea, so that it is what
// remains.
void enterChosenArea(Navigator& navigator, bluewave::CTarveloDoc& doc,
                     const AreaList::Choice& choice)
{
    auto& pos = doc.position();
    switch (choice.kind) {
    case AreaList::Kind::Personal:
        pos.area = choice.area;
        pos.areaInfo = choice.info;
        navigator.enterPersonalArea(doc);
        return;
    case AreaList::Kind::Replies:
        navigator.enterRepliesArea(doc);
        return;
    case AreaList::Kind::Area:
        navigator.enterArea(doc, choice.area);
        // An area missing from .MIX still shows under its .INF record.
        if (choice.area.areaNumber().empty() && !choice.info.areaNumber().empty())
            pos.areaInfo = choice.info;
        return;
    }
}

} // namespace tarvelo::reading
