/*
 * Orders the messages a window steps through: it builds one short key per message, sorts the keys
 * and writes the messages' .FTI offsets in that order to the document's list index file. The .FTI
 * records themselves are only read. sortArea and sortAreaRecords share sortList and differ only in
 * which offsets they start from; keyedEntries collects those offsets with their keys. The sort
 * mode is stored last, in the document and in the settings, so both describe a list that has been
 * written.
 */
#include "reading/sorting.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <vector>

#include "bluewave/doc_files.h"
#include "bluewave/tarvelo_doc.h"
#include "reading/cp437_case.h"
#include "reading/list_index.h"
#include "reading/messages.h"
#include "settings/keys.h"

namespace tarvelo::reading {

namespace docfile = bluewave::docfile;
using bluewave::FtiRecord;

namespace {

// The key is folded once, so the sort compares plain bytes: the order is
// compareNoCase's, which compares lower-case forms as unsigned bytes.
struct Entry {
    std::uint32_t offset = 0;
    std::uint8_t length = 0;
    std::array<char, kSortKeyLength> key{};

    std::string_view view() const { return {key.data(), length}; }
    // Cuts the text to kSortKeyLength, so the length fits its one byte and two texts that differ
    // only after character 28 get equal keys.
    void setKey(std::string_view text)
    {
        length = static_cast<std::uint8_t>(std::min(text.size(), key.size()));
        for (std::size_t i = 0; i < length; ++i)
            key[i] = static_cast<char>(cp437Lower(static_cast<unsigned char>(text[i])));
    }
};

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && equalNoCase(s.substr(0, prefix.size()), prefix);
}

// Each prefix is taken off at most once and in this order. "Re: re:(R)Lunch" becomes "Lunch", but
// "(R)Re: Lunch" becomes "Re: Lunch", because the "re:" tests have already run by the time "(R)"
// goes. The result is a view into the caller's subject.
std::string_view withoutReplyPrefixes(std::string_view subject)
{
    if (startsWithNoCase(subject, "re: "))
        subject.remove_prefix(4);
    if (startsWithNoCase(subject, "re:"))
        subject.remove_prefix(3);
    if (startsWithNoCase(subject, "(R)"))
        subject.remove_prefix(3);
    return subject;
}

FtiRecord recordFrom(std::string_view bytes)
{
    return FtiRecord::fromBytes(docfile::bytesOf(bytes));
}

// The text key of a record's bytes without copying the record: the field up
// to its zero byte, a subject without its reply prefixes (sortKey's rules).
std::string_view textKey(std::string_view record, int mode)
{
    // A record cut short by the end of the file gets an empty key instead of a read past its
    // bytes.
    if (record.size() < FtiRecord::kSize)
        return {};
    // A field filled to its full width has no zero byte; find then gives npos and substr keeps the
    // whole field.
    const auto field = [&](std::size_t offset, std::size_t width) {
        const std::string_view f = record.substr(offset, width);
        return f.substr(0, f.find('\0'));
    };
    switch (mode) {
    case kSortTo: return field(FtiRecord::kTo, FtiRecord::kToWidth);
    case kSortFrom: return field(FtiRecord::kFrom, FtiRecord::kFromWidth);
    case kSortDate: return field(FtiRecord::kDate, FtiRecord::kDateWidth);
    case kSortSubject: return withoutReplyPrefixes(field(FtiRecord::kSubject, FtiRecord::kSubjectWidth));
    default: return {};
    }
}

// The list's records with their keys. An area is read as one block; a
// list of its own entry by entry. A record the file does not hold reads as
// zeros, so a .MIX total beyond the .FTI sorts empty keys to the front.
std::vector<Entry> keyedEntries(const bluewave::CTarveloDoc& doc, const docfile::Fd& fti,
                                int mode, bool ownList)
{
    const auto& area = doc.position().area;
    const std::size_t length = area.total();
    const ListEntries list = ListEntries::of(doc);
    const std::string areaBlock =
        ownList ? std::string()
                : docfile::readAt(fti, area.ftiOffset(), length * FtiRecord::kSize);
    const docfile::Fd messages = openQwkMessages(doc);

    std::vector<Entry> entries(length);
    // Declared outside the loop because bytes is a view into it, which must stay valid until the
    // key is set.
    std::string own;
    for (std::size_t i = 0; i < length; ++i) {
        Entry& e = entries[i];
        std::string_view bytes;
        // A list of its own takes its offsets from the present index file, so sorting again
        // reorders the same messages. For an area they are computed instead: the third record is
        // at ftiOffset() + 2 * kSize, whatever the index file holds.
        if (ownList) {
            e.offset = list.offset(static_cast<std::int32_t>(i));
            own = docfile::readAt(fti, e.offset, FtiRecord::kSize);
            bytes = own;
        } else {
            e.offset = static_cast<std::uint32_t>(area.ftiOffset() + i * FtiRecord::kSize);
            if (i * FtiRecord::kSize < areaBlock.size())
                bytes = std::string_view(areaBlock).substr(i * FtiRecord::kSize, FtiRecord::kSize);
        }
        // The number does not come from the text fields alone: messageNumber is also given the
        // open message file. This mode therefore builds a full record and goes through sortKey,
        // while the others take a view of the raw bytes.
        if (mode == kSortNumber) {
            const FtiRecord record = recordFrom(bytes);
            e.setKey(sortKey(record, mode, messageNumber(record, messages)));
        } else {
            e.setKey(textKey(bytes, mode));
        }
    }
    return entries;
}

} // namespace

std::string stripReplyPrefixes(std::string_view subject)
{
    return std::string(withoutReplyPrefixes(subject));
}

// Works on a whole record and returns the key with its letter case as it stands; folding is left
// to Entry::setKey or keyLess. A mode outside the five gives an empty key. For the text modes
// textKey applies the same rules to raw bytes, so a change to one must be made in the other.
std::string sortKey(const FtiRecord& record, int mode, std::uint32_t number)
{
    std::string key;
    switch (mode) {
    case kSortNumber: {
        char buf[16] = {};
        // Padding with spaces makes byte order agree with numeric order: 42 becomes six spaces and
        // "42", 100 five spaces and "100", and a space sorts before "1". This holds up to eight
        // digits.
        std::snprintf(buf, sizeof buf, "%8u", static_cast<unsigned>(number));
        key = buf;
        break;
    }
    case kSortTo:
        key = record.to();
        break;
    case kSortFrom:
        key = record.from();
        break;
    case kSortSubject:
        key = stripReplyPrefixes(record.subject());
        break;
    case kSortDate:
        key = record.date();
        break;
    default:
        break;
    }
    if (key.size() > kSortKeyLength)
        key.resize(kSortKeyLength);
    return key;
}

// The same order as the comparison in sortList, for keys not yet folded; the two must stay in
// step.
bool keyLess(std::string_view keyA, std::uint32_t offsetA, std::string_view keyB,
             std::uint32_t offsetB)
{
    const int c = compareNoCase(keyA, keyB);
    return c != 0 ? c < 0 : offsetA < offsetB;
}

namespace {

// Reads keys, sorts, writes the index file and only then records the mode. ownList chooses between
// the window's own list and the area's records.
bool sortList(bluewave::CTarveloDoc& doc, int mode, settings::Store& store,
              platform::Prompter& prompter, bool ownList)
{
    auto& pos = doc.position();
    // The Personal and Replies flags count only when the area's records are to be sorted; then the
    // index file is left alone and the caller still gets true.
    if (!ownList && (pos.personalList || pos.repliesList))
        return true;
    if (mode < kSortNumber || mode > kSortDate)
        return true;

    const auto fti = doc.packetFile(".FTI");
    const docfile::Fd ftiFd = docfile::openRead(fti);
    if (!ftiFd.valid()) {
        prompter.tell(std::string(text::CanNotOpen) + fti.string());
        return false;
    }

    std::vector<Entry> entries;
    // The memory needed grows with the area's message total, so a very large one can run out here,
    // before the index file has been touched.
    try {
        entries = keyedEntries(doc, ftiFd, mode, ownList);
    } catch (const std::bad_alloc&) {
        prompter.tell(std::string(text::CanNotAllocateMemory));
        return false;
    }

    // std::sort does not keep equal elements in place, so the offset decides between equal keys.
    // Offsets rise with the position in .FTI, which makes the result the same on every run.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = a.view().compare(b.view());
        return c != 0 ? c < 0 : a.offset < b.offset;
    });

    std::vector<std::uint32_t> offsets;
    offsets.reserve(entries.size());
    for (const Entry& e : entries)
        offsets.push_back(e.offset);
    if (!writeListFile(doc.listIndexFile(), offsets)) {
        prompter.tell(std::string(text::CanNotMakeIndexFile));
        return false;
    }
    // Reached only once the index file is written, so a failed sort changes neither the document's
    // mode nor `DefaultSort`.
    pos.sortMode = static_cast<std::int16_t>(mode);
    store.set(settings::key::DefaultSort, mode);
    return true;
}

} // namespace

bool sortArea(bluewave::CTarveloDoc& doc, int mode, settings::Store& store,
              platform::Prompter& prompter)
{
    return sortList(doc, mode, store, prompter, isMarkedOrSearchResults(doc));
}

// Passing false sorts the area's records even in a Marked or Search Results window. personalList
// and repliesList must be off by the time of the call, or nothing is written although the answer
// is true.
bool sortAreaRecords(bluewave::CTarveloDoc& doc, int mode, settings::Store& store,
                     platform::Prompter& prompter)
{
    return sortList(doc, mode, store, prompter, false);
}

} // namespace tarvelo::reading
