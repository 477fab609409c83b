// Blue Wave download files: the input is the whole file, read as each kind
// of file in turn, and every record is read through every accessor.

#include <cstdint>
#include <span>

#include "bluewave/message_loading.h"
#include "bluewave/packet_files.h"
#include "bluewave/records.h"
#include "fuzz_support.h"

namespace {

using namespace tarvelo::bluewave;
using tarvelo::fuzz::keep;

// Serves headers decoded straight from memory as well as those that readInf and readInfHeader take
// from the file.
void readHeader(const InfHeader& h)
{
    keep(h.version());
    // The bound is deliberately one too far: with a count of 5 the index runs from 0 to 5, and the
    // sixth call tests how the accessor treats an index outside its table. The keyword, filter and
    // macro loops do the same.
    for (std::size_t i = 0; i <= InfHeader::kReaderFileCount; ++i)
        keep(h.readerFile(i));
    for (const auto& name : h.readerFiles())
        keep(name);
    keep(h.registration());
    keep(h.archiveType());
    keep(h.loginName());
    keep(h.aliasName());
    keep(h.password());
    keep(h.passwordUse());
    // Adding the numbers calls all four accessors and passes on one result that depends on each of
    // them.
    keep(h.zone() + h.net() + h.node() + h.point());
    keep(h.sysopName());
    keep(h.systemName());
    keep(h.qwkFlag());
    keep(h.userFlags());
    for (std::size_t i = 0; i <= InfHeader::kKeywordCount; ++i) {
        keep(h.keyword(i));
        keep(h.filter(i));
    }
    for (std::size_t i = 0; i <= InfHeader::kMacroCount; ++i)
        keep(h.macro(i));
    keep(h.headerLength() + h.areaRecordLength() + h.mixRecordLength() + h.ftiRecordLength());
    keep(h.nameLength() + h.subjectLength());
    keep(h.boardId());
}

void readArea(const InfArea& a)
{
    keep(a.areaNumber());
    keep(a.echoTag());
    keep(a.title());
    keep(a.flags() + a.networkType());
}

void readMixRecord(const MixRecord& m)
{
    keep(m.areaNumber());
    keep(m.total() + m.personal() + m.ftiOffset());
}

// Takes the record by value because terminateTexts changes it; the caller's record stays as it
// was.
void readFtiRecord(FtiRecord f)
{
    keep(f.from());
    keep(f.to());
    keep(f.subject());
    keep(f.date());
    keep(f.msgNumber() + f.replyTo() + f.replyAt());
    keep(f.textOffset() + f.textLength() + f.flags());
    keep(f.origZone() + f.origNet() + f.origNode());
    f.terminateTexts();
    // Read a second time to go through the text again after terminateTexts has altered the record.
    keep(f.from());
}

void readStored(const StoredReplyRecord& r, std::uint32_t index)
{
    keep(r.from());
    keep(r.to());
    keep(r.subject());
    keep(r.destZone() + r.destNet() + r.destNode());
    keep(r.messageAttributes() + r.netmailAttributes());
    keep(r.date() + r.replyTo());
    keep(r.fileName());
    keep(r.echoTag());
    // The header built from a reply goes through the same accessors as one read from an .FTI, so
    // odd values in the reply are followed into the converted record.
    readFtiRecord(headerFromStoredReply(r, index, r.date()));
}

// The same bytes as a span, for the record codecs.
void decodeRecords(std::span<const std::uint8_t> bytes)
{
    // Each decoder gets the whole input from its first byte, with no check of the length, so an
    // input shorter than the record, or an empty one, reaches fromBytes too.
    const auto header = InfHeader::fromBytes(bytes);
    readHeader(header);
    readArea(InfArea::fromBytes(bytes));
    readMixRecord(MixRecord::fromBytes(bytes));
    readFtiRecord(FtiRecord::fromBytes(bytes));
    keep(XtiRecord::fromBytes(bytes).status());
    keep(PersonalIdxEntry::fromBytes(bytes).ftiOffset());
    // The input's size serves as an arbitrary index that varies from input to input.
    readStored(StoredReplyRecord::fromBytes(bytes), static_cast<std::uint32_t>(bytes.size()));
    // The addressee and the header's names come from the same bytes, so one input controls both
    // sides.
    keep(isAddressedToUser(FtiRecord::fromBytes(bytes).to(), header));
    if (const auto n = qwkHeaderMessageNumber(tarvelo::fuzz::asText(bytes.data(), bytes.size())))
        keep(*n);
}

void readFiles(const std::filesystem::path& dir, std::span<const std::uint8_t> bytes)
{
    // One file under one name serves all the readers below, whatever kind they expect. It is
    // written once and must be in place before the first of them runs.
    const auto file = dir / "FUZZ.INF";
    tarvelo::fuzz::writeFile(file, tarvelo::fuzz::asText(bytes.data(), bytes.size()));

    if (const auto inf = readInf(file)) {
        readHeader(inf->header);
        for (const InfArea& a : inf->areas)
            readArea(a);
        // Looks up a number known to be in the list. back() needs at least one area, hence the
        // test; front() of the .MIX list is guarded in the same way.
        if (!inf->areas.empty())
            keep(findArea(inf->areas, inf->areas.back().areaNumber()).value_or(0));
    }
    if (const auto header = readInfHeader(file))
        readHeader(*header);

    const auto mix = readMix(file);
    for (const MixRecord& m : mix) {
        readMixRecord(m);
        // every run the .MIX claims, looked up as the Personal list does
        if (const auto run = findMixRunContaining(mix, m.ftiOffset()))
            keep(run->total());
    }
    if (!mix.empty())
        keep(readMixFor(file, mix.front().areaNumber()).has_value());

    const std::uint64_t records = ftiRecordCount(file);
    keep(records);
    // The start, one record in, the middle, the very end and the largest offset. For 1000 bytes
    // these are 0, one record size, 500, 1000 and 18446744073709551615. Adding a record size to
    // the last wraps to a small number, which a bounds test that adds first would accept.
    for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{FtiRecord::kSize},
                                       std::uint64_t{bytes.size()} / 2, std::uint64_t{bytes.size()},
                                       ~std::uint64_t{0}})
        if (const auto fti = readFti(file, offset))
            readFtiRecord(*fti);

    for (const XtiRecord& x : readXtiAll(file))
        keep(x.status());
    // These are record numbers, not offsets. ~0u is 4294967295, which overflows 32 bits as soon as
    // it is multiplied by a record size above one.
    for (const std::uint32_t n : {0u, 1u, static_cast<std::uint32_t>(bytes.size() / 2), ~0u})
        if (const auto x = readXti(file, n))
            keep(x->status());

    for (const std::uint32_t offset : readPersonalIdx(file))
        keep(offset);

    // Decoded from the input itself, so the names to look for and the records searched are both
    // under the fuzzer's control.
    const auto header = InfHeader::fromBytes(bytes);
    for (const std::uint32_t offset : personalOffsets(file, header))
        keep(offset);

    keep(storedReplyCount(file));
    // The first two replies and the largest index, which goes on into the header conversion if a
    // record is returned.
    for (const std::uint32_t index : {0u, 1u, ~0u})
        if (const auto r = readStoredReply(file, index))
            readStored(*r, index);
}

} // namespace

// There is no minimum size: an empty input becomes an empty span and an empty file, and goes
// through both stages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Being static, the folder is set up on the first call only; later inputs overwrite the same
    // file in it.
    static const auto dir = tarvelo::fuzz::freshDir("bluewave");
    const std::span<const std::uint8_t> bytes(data, size);
    decodeRecords(bytes);
    readFiles(dir, bytes);
    return 0;
}
