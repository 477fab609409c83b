/*
 * Finishes the area lists of a converted packet and sorts its .MIX by area number.
 * buildQwkAreaLists loads and sorts the .MIX records in memory, has fillAreaLists put their counts
 * into .AL1 and copy the areas with messages to .AL0, then writes the sorted records to .MX1 and
 * renames that over .MIX. The .AL1 file must already exist, because its records supply the tags,
 * titles and order of .AL0. The lists are written before .MIX is replaced, so a failure there
 * leaves them updated.
 */
#include "qwk/area_lists.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <unordered_map>

#include "bluewave/packet_files.h"
#include "platform/files.h"
#include "qwk/messages.h"
#include "qwk/qwk_format.h"

namespace tarvelo::qwk {

namespace fs = std::filesystem;

namespace {

// The record fields are 16 bits wide; a count of 70000 is stored as 65535 instead of wrapping to
// 4464.
std::uint16_t saturated(std::uint64_t n)
{
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(n, 0xFFFF));
}

template <class R>
void put(std::ostream& out, const R& record)
{
    out.write(reinterpret_cast<const char*>(record.bytes.data()), R::kSize);
}

template <class R>
bool get(std::istream& in, R& record)
{
    std::array<char, R::kSize> buffer{};
    // A short read at the end of the file returns false and leaves record untouched, which is how
    // the loops over whole records stop.
    if (!in.read(buffer.data(), R::kSize))
        return false;
    record = R::fromBytes(std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), R::kSize));
    return true;
}

// Compares values and not text, so area "9" comes before "10". The stable sort keeps areas with
// equal numbers in their file order.
std::vector<bluewave::MixRecord> sortedMix(const fs::path& mix)
{
    std::vector<bluewave::MixRecord> records = bluewave::readMix(mix);
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return decimalValue(a.areaNumber()) < decimalValue(b.areaNumber());
    });
    return records;
}

// Rewrites the .AL1 counts in place and appends the areas with messages to .AL0.
void fillAreaLists(const fs::path& al0, const fs::path& al1,
                   const std::vector<bluewave::MixRecord>& mix, std::uint16_t personal)
{
    // Points into mix, which must stay unchanged while the map is in use. For a duplicate area
    // number emplace keeps the first record.
    std::unordered_map<std::string, const bluewave::MixRecord*> byNumber;
    for (const auto& m : mix)
        byNumber.emplace(m.areaNumber(), &m);

    std::ofstream all0(al0, std::ios::binary | std::ios::trunc);
    put(all0, repliesRecord(0));
    if (personal > 0)
        put(all0, personalRecordWithMail(personal));

    std::fstream all1(al1, std::ios::binary | std::ios::in | std::ios::out);
    AreaListRecord record;
    // Reads and writes share one file position, and a stream needs a seek when switching between
    // them, so each round seeks to its own record: the third one is at 162. If .AL1 can't be
    // opened, the first seek fails and .AL0 holds just the records put above.
    for (std::uint64_t at = 0; all1.seekg(static_cast<std::streamoff>(at)) && get(all1, record);
         at += AreaListRecord::kSize) {
        const auto found = byNumber.find(record.areaNumber());
        // An area without a .MIX record stays as it is in .AL1 and is not copied to .AL0.
        if (found == byNumber.end())
            continue;
        const bluewave::MixRecord& m = *found->second;
        // Areas with both counts at zero are skipped as well, except "R", which is kept even when
        // empty.
        if (m.total() == 0 && m.personal() == 0 && record.areaNumber() != kRepliesNumber)
            continue;
        record.setTotal(m.total());
        record.setPersonal(m.personal());
        // Reading moved the position past the record, so step back to overwrite the same 81 bytes.
        all1.seekp(static_cast<std::streamoff>(at));
        put(all1, record);
        put(all0, record);
    }
}

bool writeSortedMix(const fs::path& mx1, const std::vector<bluewave::MixRecord>& records)
{
    std::ofstream out(mx1, std::ios::binary | std::ios::trunc);
    for (const auto& m : records)
        put(out, m);
    // Stream errors stick, so this one test also covers a failed open or an earlier failed write.
    // The flush brings out errors on bytes still buffered.
    return static_cast<bool>(out.flush());
}

} // namespace

AreaListRecord AreaListRecord::make(std::string_view number, std::string_view tag, std::string_view title,
                                    std::uint16_t total, std::uint16_t personal)
{
    AreaListRecord r;
    r.setAreaNumber(number);
    r.setEchoTag(tag);
    r.setTitle(title);
    r.setTotal(total);
    r.setPersonal(personal);
    return r;
}

AreaListRecord repliesRecord(std::uint16_t storedReplies)
{
    return AreaListRecord::make(kRepliesNumber, kRepliesNumber, "Replies", storedReplies, 0);
}

AreaListRecord personalRecordAll(std::uint16_t personalCount)
{
    return AreaListRecord::make(kPersonalNumber, kPersonalNumber, "Personal Messages", personalCount,
                                personalCount);
}

AreaListRecord personalRecordWithMail(std::uint16_t personalCount)
{
    return AreaListRecord::make(kPersonalNumber, kPersonalNumber, "Personal", personalCount, personalCount);
}

// A missing file gives an empty list, the same as a file without records.
std::vector<AreaListRecord> readAreaList(const fs::path& file)
{
    std::vector<AreaListRecord> records;
    const auto found = platform::resolveNoCase(file);
    if (!found)
        return records;
    std::ifstream in(*found, std::ios::binary);
    AreaListRecord record;
    while (get(in, record))
        records.push_back(record);
    return records;
}

AreaListResult buildQwkAreaLists(const fs::path& packetDir, std::string_view packetId,
                                 std::uint32_t personalCount, platform::Prompter& prompter)
{
    const fs::path mix = bluewave::packetFile(packetDir, packetId, ".Mix");
    std::vector<bluewave::MixRecord> sorted;
    try {
        // Loading comes before any write, so running out of memory here leaves the packet's files
        // as they were.
        sorted = sortedMix(mix);
    } catch (const std::bad_alloc&) {
        prompter.tell(std::string(text::CannotAllocateMemory));
        return AreaListResult::NoMemory;
    }

    fillAreaLists(bluewave::packetFile(packetDir, packetId, ext::Al0),
                  bluewave::packetFile(packetDir, packetId, ext::Al1), sorted, saturated(personalCount));

    const fs::path mx1 = bluewave::packetFile(packetDir, packetId, ext::Mx1);
    std::error_code ec;
    // Equal sizes show that no bytes were lost on the way through memory; if readMix returned
    // fewer records than the file holds, the old .MIX stays.
    if (writeSortedMix(mx1, sorted) && platform::fileSize(mx1) == platform::fileSize(mix)) {
        // renamed over the old one, so a crash leaves one whole .MIX
        fs::rename(mx1, mix, ec);
        if (!ec)
            return AreaListResult::Built;
    }
    // Reached after a failed write, a size mismatch or a failed rename; the leftover .MX1 is
    // dropped, and an error in doing so is ignored.
    fs::remove(mx1, ec);
    prompter.tell(std::string(text::ErrorInConversion));
    return AreaListResult::MixNotReplaced;
}

} // namespace tarvelo::qwk
