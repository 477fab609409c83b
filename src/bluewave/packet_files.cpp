/*
 * Moves fixed-size records between the packet files and memory. A path is first resolved to its
 * spelling on disk, then the record's bytes are copied to or from a binary stream exactly as they
 * lie in the record. List readers differ in the tail: readRecords keeps a short last record,
 * readWholeRecords drops it. Writers replace the whole file, except writeXtiStatus, which patches
 * one byte in place. Failure comes back as nullopt, false or an empty list, so an empty list can
 * also mean that the file could not be opened.
 */
#include "bluewave/packet_files.h"

#include "platform/files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace tarvelo::bluewave {

namespace fs = std::filesystem;

namespace {

// The file as it is spelled on disk, or nullopt when there is none.
std::optional<fs::path> existing(const fs::path& path)
{
    return platform::resolveNoCase(path);
}

// Where a writer puts the file: over an existing one of any spelling.
fs::path writeTarget(const fs::path& path)
{
    return existing(path).value_or(path);
}

// An error counts as size 0, so the bounds tests built on it refuse the read instead of working
// with a bogus size.
std::uint64_t sizeOf(const fs::path& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

// The pointer aims into the record itself, so it is good only while that record lives and stays
// where it is.
template <class R>
char* rawOf(R& record)
{
    return reinterpret_cast<char*>(record.bytes.data());
}

template <class R>
const char* rawOf(const R& record)
{
    return reinterpret_cast<const char*>(record.bytes.data());
}

// Reads one record; false at the end of the stream. A short read leaves
// the record's remaining bytes zero.
template <class R>
bool readRecord(std::istream& in, R& record)
{
    // Clearing first matters when the caller reuses one record in a loop: a short read would
    // otherwise keep the tail of the record before it.
    record = R{};
    in.read(rawOf(record), static_cast<std::streamsize>(R::kSize));
    // A partial read also returns true, but leaves the stream failed. Callers that need a whole
    // record therefore test the stream as well as this result.
    return in.gcount() > 0;
}

// Every record from the stream's position to the end of the file, a short
// last one included. Grows with what is really read, never with a count
// taken from the file.
template <class R>
std::vector<R> readRecords(std::istream& in)
{
    std::vector<R> records;
    R record;
    while (readRecord(in, record)) {
        records.push_back(record);
        // A short record is already in the list at this point; the failed stream only says that
        // nothing follows it.
        if (!in)
            break;
    }
    return records;
}

// The whole records of a file; a short last one is left out.
template <class R>
std::vector<R> readWholeRecords(const fs::path& path)
{
    const auto found = existing(path);
    if (!found)
        return {};
    std::ifstream in(*found, std::ios::binary);
    if (!in)
        return {};
    const std::uint64_t count = sizeOf(*found) / R::kSize;
    std::vector<R> records;
    R record;
    // The count already excludes a short tail. The last test on the stream drops a record that
    // comes up short anyway, should the file have shrunk since its size was taken.
    for (std::uint64_t i = 0; i < count && readRecord(in, record) && in; ++i)
        records.push_back(record);
    return records;
}

template <class R>
bool writeRecords(std::ostream& out, std::span<const R> records)
{
    for (const R& r : records)
        out.write(rawOf(r), static_cast<std::streamsize>(R::kSize));
    // Stream errors stick, so one test after the loop covers each write before it. An empty span
    // writes nothing and succeeds if the stream was good.
    return static_cast<bool>(out);
}

// The old contents are gone once the file opens, so whatever is still needed from them must be
// read beforehand.
template <class R>
bool writeFile(const fs::path& path, std::span<const R> records)
{
    std::ofstream out(writeTarget(path), std::ios::binary | std::ios::trunc);
    if (!out || !writeRecords(out, records))
        return false;
    // Closing flushes what is still buffered, so a full disk may show only here; the result is
    // taken after it.
    out.close();
    return !out.fail();
}

// Compares the number as exact text and returns an index into the span. With duplicate numbers the
// first record wins.
template <class R>
std::optional<std::size_t> findByAreaNumber(std::span<const R> records, std::string_view number)
{
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const R& r) { return r.areaNumber() == number; });
    if (it == records.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - records.begin());
}

std::optional<std::ifstream> openForReading(const fs::path& path)
{
    const auto found = existing(path);
    if (!found)
        return std::nullopt;
    std::ifstream in(*found, std::ios::binary);
    if (!in)
        return std::nullopt;
    return in;
}

} // namespace

std::optional<std::string> findPacketId(const fs::path& dir)
{
    const auto names = platform::findEntries(dir, "*.INF", platform::EntryKind::File);
    if (names.empty())
        return std::nullopt;
    // "TESTBW.INF" gives "TESTBW", and a name with two dots such as "A.B.INF" gives "A".
    std::string id = names.front().substr(0, names.front().find('.'));
    if (id.empty())
        return std::nullopt;
    return id;
}

fs::path packetFile(const fs::path& dir, std::string_view packetId, std::string_view extension)
{
    // Nothing is put between the two parts, so the extension must bring its own dot.
    std::string name(packetId);
    name += extension;
    if (auto found = platform::findNoCase(dir, name))
        return *found;
    return platform::joinPath(dir, name);
}

std::optional<InfHeader> readInfHeader(const fs::path& inf)
{
    auto in = openForReading(inf);
    if (!in)
        return std::nullopt;
    InfHeader header;
    // The result is ignored on purpose of the contract: an empty file that opens gives an all-zero
    // header, not nullopt.
    readRecord(*in, header);
    return header;
}

std::optional<InfFile> readInf(const fs::path& inf)
{
    auto in = openForReading(inf);
    if (!in)
        return std::nullopt;
    InfFile file;
    // The areas start right behind the header, so they are read only after a whole one. A short
    // header leaves the list empty.
    if (readRecord(*in, file.header) && *in)
        file.areas = readRecords<InfArea>(*in);
    return file;
}

bool writeInf(const fs::path& inf, const InfHeader& header, std::span<const InfArea> areas)
{
    std::ofstream out(writeTarget(inf), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    // A failure here needs no test of its own: the stream stays failed and writeRecords returns
    // false, even with no areas.
    out.write(rawOf(header), static_cast<std::streamsize>(InfHeader::kSize));
    if (!writeRecords(out, areas))
        return false;
    out.close();
    return !out.fail();
}

std::optional<std::size_t> findArea(std::span<const InfArea> areas, std::string_view number)
{
    return findByAreaNumber(areas, number);
}

std::vector<MixRecord> readMix(const fs::path& mix)
{
    auto in = openForReading(mix);
    if (!in)
        return {};
    return readRecords<MixRecord>(*in);
}

// Reads the whole list on each call. For several lookups, call readMix once and use findMix on the
// result.
std::optional<MixRecord> readMixFor(const fs::path& mix, std::string_view areaNumber)
{
    const auto records = readMix(mix);
    const auto index = findMix(records, areaNumber);
    if (!index)
        return std::nullopt;
    return records[*index];
}

std::optional<std::size_t> findMix(std::span<const MixRecord> mix, std::string_view areaNumber)
{
    return findByAreaNumber(mix, areaNumber);
}

bool writeMix(const fs::path& mix, std::span<const MixRecord> records)
{
    return writeFile(mix, records);
}

std::optional<FtiRecord> readFti(const fs::path& fti, std::uint64_t offset)
{
    const auto found = existing(fti);
    // The offset need not be a multiple of 186. In a 400-byte file, offset 372 yields 28 bytes and
    // zeros after them, while offset 400 is refused.
    if (!found || offset >= sizeOf(*found))
        return std::nullopt;
    std::ifstream in(*found, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset)))
        return std::nullopt;
    FtiRecord record;
    if (!readRecord(in, record))
        return std::nullopt;
    return record;
}

std::uint64_t ftiRecordCount(const fs::path& fti)
{
    const auto found = existing(fti);
    // The division drops a short tail: 400 bytes count as 2 records, with 28 bytes left over.
    return found ? sizeOf(*found) / FtiRecord::kSize : 0;
}

bool writeFti(const fs::path& fti, std::span<const FtiRecord> records)
{
    return writeFile(fti, records);
}

bool createXti(const fs::path& xti, const fs::path& fti)
{
    // A missing .FTI counts as 0 records, so the .XTI is still created, empty.
    return createXti(xti, ftiRecordCount(fti));
}

bool createXti(const fs::path& xti, std::uint64_t ftiRecords)
{
    std::ofstream out(writeTarget(xti), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    static constexpr std::array<char, 4096> kZeros{};
    std::uint64_t left = ftiRecords * XtiRecord::kSize;
    while (left > 0 && out) {
        // Full blocks first, then the remainder: 10000 bytes go out as 4096, 4096 and 1808.
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, kZeros.size()));
        out.write(kZeros.data(), n);
        left -= static_cast<std::uint64_t>(n);
    }
    out.close();
    return !out.fail();
}

std::optional<XtiRecord> readXti(const fs::path& xti, std::uint32_t globalNumber)
{
    const auto found = existing(xti);
    // Numbers count from 0. Widening before the multiplication keeps a large number from wrapping
    // round to an early record.
    const std::uint64_t offset = std::uint64_t{globalNumber} * XtiRecord::kSize;
    // The whole record has to fit, unlike in readFti, where one byte is enough.
    if (!found || offset + XtiRecord::kSize > sizeOf(*found))
        return std::nullopt;
    std::ifstream in(*found, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset)))
        return std::nullopt;
    XtiRecord record;
    if (!readRecord(in, record) || !in)
        return std::nullopt;
    return record;
}

std::vector<XtiRecord> readXtiAll(const fs::path& xti)
{
    return readWholeRecords<XtiRecord>(xti);
}

bool writeXtiStatus(const fs::path& xti, std::uint32_t globalNumber, std::uint8_t status)
{
    const auto found = existing(xti);
    const std::uint64_t offset = std::uint64_t{globalNumber} * XtiRecord::kSize;
    if (!found || offset + XtiRecord::kSize > sizeOf(*found))
        return false;
    // Opening for input as well keeps the contents; output alone would truncate the file.
    std::fstream io(*found, std::ios::binary | std::ios::in | std::ios::out);
    if (!io || !io.seekp(static_cast<std::streamoff>(offset + XtiRecord::kStatus)))
        return false;
    const char byte = static_cast<char>(status);
    io.write(&byte, 1);
    io.close();
    return !io.fail();
}

// Can only add bits: status 0x01 with bits 0x04 becomes 0x05. Clearing one takes writeXtiStatus
// with the full new value. The read and the write open the file separately, so nothing else may
// change the byte in between.
bool setXtiBits(const fs::path& xti, std::uint32_t globalNumber, std::uint8_t bits)
{
    const auto record = readXti(xti, globalNumber);
    if (!record)
        return false;
    return writeXtiStatus(xti, globalNumber, static_cast<std::uint8_t>(record->status() | bits));
}

// Order and duplicates are kept, and the offsets are not compared with the .FTI; readFti does its
// own bounds check.
std::vector<std::uint32_t> readPersonalIdx(const fs::path& idx)
{
    std::vector<std::uint32_t> offsets;
    for (const PersonalIdxEntry& e : readWholeRecords<PersonalIdxEntry>(idx))
        offsets.push_back(e.ftiOffset());
    return offsets;
}

bool writePersonalIdx(const fs::path& idx, std::span<const std::uint32_t> ftiOffsets)
{
    std::vector<PersonalIdxEntry> entries(ftiOffsets.size());
    for (std::size_t i = 0; i < ftiOffsets.size(); ++i)
        entries[i].setFtiOffset(ftiOffsets[i]);
    // The record type is spelled out because it cannot be deduced from a vector where a span is
    // expected.
    return writeFile<PersonalIdxEntry>(idx, entries);
}

} // namespace tarvelo::bluewave
