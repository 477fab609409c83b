/*
 * Writes small packet files into temporary directories, reads them back through the packet file
 * functions and compares records, file sizes and raw bytes. The builders below make single
 * records, and raw strings stand in for cut or odd-sized files. Two policies are pinned down:
 * area, .MIX and single .FTI reads keep a record cut short and fill it with zeros, while the .FTI
 * count, .XTI and Personal.Idx take whole records only. The last tests cover finding files
 * whatever the case of their names.
 */
#include "bluewave/packet_files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvelo::bluewave {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Gives the record exactly as it lies in a file, so tests can join records and cut them at a
// chosen byte.
template <class R>
std::string bytesOf(const R& r)
{
    return std::string(r.bytes.begin(), r.bytes.end());
}

// The title is derived from the tag, so two areas with different tags differ in both fields.
InfArea area(std::string_view number, std::string_view tag, std::uint16_t flags = 0)
{
    InfArea a;
    a.setAreaNumber(number);
    a.setEchoTag(tag);
    a.setTitle(std::string(tag) + " title");
    a.setFlags(flags);
    return a;
}

MixRecord mix(std::string_view number, std::uint16_t total, std::uint32_t ftiOffset)
{
    MixRecord m;
    m.setAreaNumber(number);
    m.setTotal(total);
    m.setFtiOffset(ftiOffset);
    return m;
}

FtiRecord fti(std::string_view from, std::uint16_t number)
{
    FtiRecord f;
    f.setFrom(from);
    f.setTo("SYSOP");
    f.setMsgNumber(number);
    return f;
}

// The high bit is set in every byte, giving 0x80, 0x8D, 0x9A and so on. No byte is ever zero, so
// bytes from the file can be told from zero padding.
std::string patternBytes(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>(0x80 | (i * 13)));
    return s;
}

// ---------------------------------------------------------------- .INF

TEST(InfFile, WriteThenReadKeepsHeaderAndAreasInOrder)
{
    TempDir dir;
    // Fills even the bytes that have no accessor with a recognizable value, so the comparison of
    // whole headers shows whether writing or reading loses them.
    InfHeader header = InfHeader::fromBytes(std::vector<std::uint8_t>(InfHeader::kSize, 0x5A));
    header.setLoginName("Joe User");
    header.setStandardLengths();
    const std::vector<InfArea> areas{area("1", "LOCAL", area_flag::kActive), area("10", "NETMAIL", area_flag::kNetmail)};

    const fs::path path = dir / "TESTBW.INF";
    ASSERT_TRUE(writeInf(path, header, areas));
    // The 1230-byte header is followed directly by 80 bytes per area, 1390 in all.
    EXPECT_EQ(fs::file_size(path), 1230u + 2 * 80);

    const auto read = readInf(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->header.bytes, header.bytes); // unnamed 0x5A bytes carried
    ASSERT_EQ(read->areas.size(), 2u);
    EXPECT_EQ(read->areas[0].bytes, areas[0].bytes);
    EXPECT_EQ(read->areas[1].echoTag(), "NETMAIL");
    EXPECT_EQ(readInfHeader(path)->loginName(), "Joe User");
}

TEST(InfFile, TruncatedAndShortFilesReadAsFarAsTheyGo)
{
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t areas;
    };
    // Any started area counts: 110 bytes after the header make two areas, and a single byte makes
    // one. A short header is still a header, even at length zero.
    const Case cases[] = {
        {"empty file", 0, 0},
        {"header cut at 1000", 1000, 0},
        {"header only", 1230, 0},
        {"one area", 1230 + 80, 1},
        {"last area cut short", 1230 + 80 + 30, 2},
        {"a single byte of an area", 1230 + 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string raw = patternBytes(c.size);
        const fs::path path = dir.write("X.INF", raw);
        const auto inf = readInf(path);
        ASSERT_TRUE(inf);
        for (std::size_t i = 0; i < InfHeader::kSize; ++i) {
            const std::uint8_t expected = i < c.size ? static_cast<std::uint8_t>(raw[i]) : 0;
            ASSERT_EQ(inf->header.bytes[i], expected) << "header byte " << i;
        }
        ASSERT_EQ(inf->areas.size(), c.areas);
        if (c.areas > 0) {
            // With 1340 bytes and two areas the last one starts at 1310, so its first 30 bytes
            // come from the file and the other 50 must be zero.
            const std::size_t lastStart = 1230 + (c.areas - 1) * 80;
            const InfArea& last = inf->areas.back();
            for (std::size_t i = 0; i < InfArea::kSize; ++i) {
                const std::size_t at = lastStart + i;
                const std::uint8_t expected = at < c.size ? static_cast<std::uint8_t>(raw[at]) : 0;
                ASSERT_EQ(last.bytes[i], expected) << "area byte " << i;
            }
        }
        // Pattern bytes all have the high bit set, so no area number made from them can equal "1".
        EXPECT_FALSE(findArea(inf->areas, "1"));
    }
}

// A missing file gives no result at all, unlike the empty file above, which gives a zeroed header.
TEST(InfFile, MissingFileIsNoHeader)
{
    TempDir dir;
    EXPECT_FALSE(readInf(dir / "NONE.INF"));
    EXPECT_FALSE(readInfHeader(dir / "NONE.INF"));
    EXPECT_FALSE(readInf(dir.path())); // a directory is not a file
}

TEST(InfFile, AreaNumbersAreWholeTextKeys)
{
    // The numbers share prefixes on purpose, and "10" stands before "1": a prefix comparison would
    // return index 0 for the key "1".
    const std::vector<InfArea> areas{area("10", "A"), area("1", "B"), area("100", "C"), area("12345", "D")};
    struct Case {
        const char* key;
        std::optional<std::size_t> index;
    };
    const Case cases[] = {
        {"1", 1}, {"10", 0}, {"100", 2}, {"12345", 3}, {"1000", std::nullopt}, {"", std::nullopt}, {"1 ", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findArea(areas, c.key), c.index) << "key '" << c.key << "'";

    // A board that fills the 6-byte number field leaves no terminator.
    InfArea full;
    for (std::size_t i = 0; i < 6; ++i)
        full.bytes[i] = static_cast<std::uint8_t>('1' + i);
    // The byte after the number field is not zero, so reading past the 6 bytes would give
    // "123456T" and the lookup would fail.
    full.bytes[6] = 'T';
    const std::vector<InfArea> boardAreas{full};
    EXPECT_EQ(findArea(boardAreas, "123456"), 0u);
}

// ---------------------------------------------------------------- .MIX

TEST(MixFile, RoundTripAndLookupByAreaNumber)
{
    TempDir dir;
    // The second area's run starts after the three messages of the first, at 3 * 186 = 558.
    const std::vector<MixRecord> records{mix("10", 3, 0), mix("1", 2, 3 * 186)};
    const fs::path path = dir / "TESTBW.MIX";
    ASSERT_TRUE(writeMix(path, records));
    // Two records of 14 bytes with no file header.
    EXPECT_EQ(fs::file_size(path), 28u);

    const auto read = readMix(path);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].bytes, records[1].bytes);
    ASSERT_TRUE(readMixFor(path, "1"));
    EXPECT_EQ(readMixFor(path, "1")->ftiOffset(), 3u * 186);
    EXPECT_EQ(readMixFor(path, "10")->total(), 3);
    EXPECT_FALSE(readMixFor(path, "100"));
    EXPECT_TRUE(readMix(dir / "NONE.MIX").empty());
}

TEST(MixFile, TwentyByteFileKeepsTheShortSecondRecordZeroPadded)
{
    TempDir dir;
    // 14 + 6 = 20 bytes. The 6 extra bytes just fill the area number of the second record, so its
    // total and offset lie past the end of the file and read as zero.
    const std::string raw = bytesOf(mix("7", 4, 186)) + "ABCDEF";
    const fs::path path = dir.write("T.MIX", raw);
    const auto read = readMix(path);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].total(), 4);
    EXPECT_EQ(read[1].areaNumber(), "ABCDEF");
    EXPECT_EQ(read[1].total(), 0);
    EXPECT_EQ(read[1].ftiOffset(), 0u);
}

// ---------------------------------------------------------------- .FTI

TEST(FtiFile, ReadsRecordsByOffsetWithinTheFile)
{
    TempDir dir;
    const fs::path path = dir / "TESTBW.FTI";
    const std::vector<FtiRecord> records{fti("Ann", 1), fti("Bob", 2), fti("Cy", 3)};
    ASSERT_TRUE(writeFti(path, records));
    EXPECT_EQ(ftiRecordCount(path), 3u);

    ASSERT_TRUE(readFti(path, 2 * 186));
    EXPECT_EQ(readFti(path, 2 * 186)->from(), "Cy");
    EXPECT_EQ(readFti(path, 0)->bytes, records[0].bytes);
    // Offset 558 equals the file size, the first one with nothing to read.
    EXPECT_FALSE(readFti(path, 3 * 186));
    EXPECT_FALSE(readFti(path, 0xFFFFFFFFu));
    // Adding the record size to this offset wraps around in 64 bits, so a check of the form offset
    // + size <= file size would let it through.
    EXPECT_FALSE(readFti(path, ~std::uint64_t{0}));
    EXPECT_FALSE(readFti(dir / "NONE.FTI", 0));
    EXPECT_EQ(ftiRecordCount(dir / "NONE.FTI"), 0u);
}

TEST(FtiFile, SizeNotAMultipleOfTheRecordSize)
{
    TempDir dir;
    FtiRecord second = fti("Bob", 2);
    second.setTo("ABCDEFGHIJKLMNOPQRSTU");
    const std::string raw = bytesOf(fti("Ann", 1)) + bytesOf(second).substr(0, 50);
    const fs::path path = dir.write("T.FTI", raw);
    // The count leaves out the cut record, although readFti() can still return it by its offset.
    EXPECT_EQ(ftiRecordCount(path), 1u);

    const auto cut = readFti(path, 186);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->from(), "Bob");
    EXPECT_EQ(cut->to(), "ABCDEFGHIJKLMN"); // bytes 36..49 are in the file, the rest zero
    // The message number lies beyond the 50 bytes that were kept, so it is part of the zero fill.
    EXPECT_EQ(cut->msgNumber(), 0);
    EXPECT_FALSE(readFti(path, raw.size()));

    // an offset that is no record boundary still stays inside the file
    const auto odd = readFti(path, raw.size() - 1);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->bytes[0], static_cast<std::uint8_t>(raw.back()));
    EXPECT_EQ(odd->bytes[1], 0);
}

// ---------------------------------------------------------------- .XTI

TEST(XtiFile, CreatedWithOneZeroRecordPerWholeFtiRecord)
{
    struct Case {
        const char* name;
        std::size_t ftiSize;
        std::size_t xtiSize;
    };
    const Case cases[] = {
        {"empty .FTI", 0, 0},
        {"three records", 3 * 186, 6},
        {"short last record not counted", 2 * 186 + 100, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path ftiPath = dir.write("T.FTI", patternBytes(c.ftiSize));
        // The old file is longer than the largest one expected, so leftover bytes would show if it
        // were overwritten without being truncated.
        dir.write("T.XTI", "old contents longer than needed");
        ASSERT_TRUE(createXti(dir / "T.XTI", ftiPath));
        EXPECT_EQ(dir.read("T.XTI"), std::string(c.xtiSize, '\0'));
    }
    TempDir dir;
    // A missing .FTI counts as having no records: creation succeeds and gives an empty file.
    ASSERT_TRUE(createXti(dir / "N.XTI", dir / "NONE.FTI"));
    EXPECT_EQ(fs::file_size(dir / "N.XTI"), 0u);
}

TEST(XtiFile, StatusBitsWrittenInPlaceSecondByteCarried)
{
    TempDir dir;
    // Every second byte has its own value, which shows at once if a status write touches it or
    // lands on the wrong record.
    const fs::path path = dir.write("T.XTI", std::string("\x00\x11\x00\x22\x00\x33", 6));

    EXPECT_TRUE(writeXtiStatus(path, 1, xti_flag::kRead));
    // Adds to the bits already there, so message 1 goes from 0x01 to 0x03. Message numbers count
    // from zero, which puts its status at byte 2.
    EXPECT_TRUE(setXtiBits(path, 1, xti_flag::kReplied));
    EXPECT_TRUE(setXtiBits(path, 2, xti_flag::kRead));
    EXPECT_EQ(dir.read("T.XTI"), std::string("\x00\x11\x03\x22\x01\x33", 6));
    EXPECT_EQ(readXti(path, 1)->status(), xti_flag::kRead | xti_flag::kReplied);

    const auto all = readXtiAll(path);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].bytes[1], 0x33);

    // no record for message 3: nothing is read or written, the file never grows
    EXPECT_FALSE(readXti(path, 3));
    EXPECT_FALSE(writeXtiStatus(path, 3, 1));
    // In 32 bits the end of this record, (0xFFFFFFFF + 1) * 2, wraps to 0 and would pass a check
    // against the file size.
    EXPECT_FALSE(setXtiBits(path, 0xFFFFFFFFu, 1));
    EXPECT_EQ(fs::file_size(path), 6u);
    EXPECT_FALSE(writeXtiStatus(dir / "NONE.XTI", 0, 1));
    EXPECT_FALSE(fs::exists(dir / "NONE.XTI"));
}

TEST(XtiFile, OddSizedFileHasNoRecordInItsLastByte)
{
    TempDir dir;
    // Record 1 would need bytes 2 and 3, but only byte 2 exists. Reading and writing both refuse
    // it, and the file stays as it was.
    const fs::path path = dir.write("T.XTI", std::string("\x01\x00\x01", 3));
    EXPECT_EQ(readXtiAll(path).size(), 1u);
    EXPECT_FALSE(readXti(path, 1));
    EXPECT_FALSE(writeXtiStatus(path, 1, 0));
    EXPECT_EQ(dir.read("T.XTI"), std::string("\x01\x00\x01", 3));
}

// ---------------------------------------------------------------- Personal.Idx

TEST(PersonalIdxFile, RoundTripAndTruncation)
{
    TempDir dir;
    const fs::path path = dir / std::string(kPersonalIdxName);
    const std::vector<std::uint32_t> offsets{0, 186, 0x01020304u};
    ASSERT_TRUE(writePersonalIdx(path, offsets));
    // Each offset takes 4 bytes, lowest first: 186 is BA 00 00 00. The order is fixed byte by byte
    // here because a round trip alone would pass with any order.
    EXPECT_EQ(dir.read("Personal.Idx"), std::string("\0\0\0\0\xBA\0\0\0\x04\x03\x02\x01", 12));
    EXPECT_EQ(readPersonalIdx(path), offsets);

    // Six bytes hold one whole offset; the two left over are dropped and not padded.
    dir.write("Cut.Idx", std::string("\xBA\0\0\0\x01\x02", 6));
    EXPECT_EQ(readPersonalIdx(dir / "Cut.Idx"), (std::vector<std::uint32_t>{186}));

    // Writing an empty list over the three offsets must truncate the file, or the old entries
    // would be read again.
    ASSERT_TRUE(writePersonalIdx(path, {}));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_TRUE(readPersonalIdx(path).empty());
    EXPECT_TRUE(readPersonalIdx(dir / "NONE.IDX").empty());
}

// ---------------------------------------------------------------- names

TEST(PacketNames, LowerCaseFilesAreFoundUnderAnySpelling)
{
    TempDir dir;
    InfHeader header;
    header.setSystemName("Lower Case BBS");
    ASSERT_TRUE(writeInf(dir / "testbw.inf", header, std::vector<InfArea>{area("1", "A")}));
    ASSERT_TRUE(writeMix(dir / "testbw.mix", std::vector<MixRecord>{mix("1", 1, 0)}));
    ASSERT_TRUE(writeFti(dir / "testbw.fti", std::vector<FtiRecord>{fti("Ann", 1)}));
    dir.write("testbw.xti", std::string(2, '\0'));

    const auto id = findPacketId(dir.path());
    // The id keeps the spelling found on disk and is not changed to upper case.
    ASSERT_EQ(id, "testbw");

    EXPECT_EQ(readInf(dir / "TESTBW.INF")->header.systemName(), "Lower Case BBS");
    EXPECT_EQ(readInfHeader(packetFile(dir.path(), "TESTBW", ".Inf"))->systemName(), "Lower Case BBS");
    EXPECT_EQ(readMix(dir / "TESTBW.Mix").size(), 1u);
    EXPECT_EQ(readFti(dir / "TestBW.Fti", 0)->from(), "Ann");
    EXPECT_EQ(ftiRecordCount(dir / "TESTBW.FTI"), 1u);
    EXPECT_EQ(packetFile(dir.path(), *id, ".FTI"), dir / "testbw.fti");

    // writers replace the file under the spelling it already has
    EXPECT_TRUE(setXtiBits(dir / "TESTBW.XTI", 0, xti_flag::kRead));
    EXPECT_EQ(dir.read("testbw.xti"), std::string("\x01\0", 2));
    // The empty list makes the target visible: testbw.mix shrinks to zero bytes, and no second
    // file appears beside it.
    ASSERT_TRUE(writeMix(dir / "TESTBW.MIX", std::vector<MixRecord>{}));
    EXPECT_EQ(fs::file_size(dir / "testbw.mix"), 0u);
    EXPECT_FALSE(fs::exists(dir / "TESTBW.MIX"));

    // a file not there yet gets the spelling asked for
    EXPECT_EQ(packetFile(dir.path(), *id, ".Dat"), dir / "testbw.Dat");
}

TEST(PacketNames, PacketIdIsTheBaseNameOfTheFirstInf)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::optional<std::string> id;
    };
    // "abc.Inf" comes before "ZED.INF" only when case is ignored, since Z sorts below a by byte
    // value. A file named just INF has no extension and does not count.
    const Case cases[] = {
        {"no .INF", {"TESTBW.MIX", "INF"}, std::nullopt},
        {"one .INF", {"TESTBW.INF", "OTHER.MIX"}, "TESTBW"},
        {"first in name order", {"ZED.INF", "abc.Inf"}, "abc"},
        {"base name ends at the first dot", {"MY.BW.INF"}, "MY"},
        {"empty base name", {".INF"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The contents are no valid .INF, so the id has to come from the names alone.
        for (const auto& f : c.files)
            dir.write(f, "x");
        EXPECT_EQ(findPacketId(dir.path()), c.id);
    }
    TempDir dir;
    // A directory with a fitting name must not be taken for a packet.
    dir.makeDir("DIR.INF");
    EXPECT_EQ(findPacketId(dir.path()), std::nullopt);
}

} // namespace
} // namespace tarvelo::bluewave
