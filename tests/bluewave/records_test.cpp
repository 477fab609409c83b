/*
 * Checks that the packet records read and write exactly the bytes their layout gives them. The
 * first tests pin the little-endian codec beneath, above all at the end of the data, where reads
 * give zeros and writes are dropped. The record tests then describe each layout as tables of
 * numeric and text fields and hand them to one shared round trip, which fills a record with a
 * pattern, writes through the accessors and compares raw bytes. The remaining tests cover what
 * such a table cannot express: array indexes out of range, standard lengths, forced terminators,
 * short input and message numbering.
 */
#include "bluewave/byte_codec.h"
#include "bluewave/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tarvelo::bluewave {
namespace {

// ---------------------------------------------------------------- byte codec

TEST(ByteCodec, ReadsLittleEndianAndZeroPastTheEnd)
{
    // The low byte comes first: 0x34, 0x12 read as 0x1234, and the four bytes from offset 0 as
    // 0x56781234.
    const std::vector<std::uint8_t> data{0x34, 0x12, 0x78, 0x56, 0xAB};
    const ByteReader r(data);
    EXPECT_EQ(r.u16(0), 0x1234);
    EXPECT_EQ(r.u32(0), 0x56781234u);
    EXPECT_EQ(r.u8(4), 0xAB);
    // a number cut by the end keeps the bytes that are there
    EXPECT_EQ(r.u16(4), 0x00AB);
    // Only bytes 3 and 4 exist here, 0x56 and 0xAB. They keep their low places and the two absent
    // high bytes count as zero, which gives 0x0000AB56.
    EXPECT_EQ(r.u32(3), 0x0000AB56u);
    EXPECT_EQ(r.u8(5), 0);
    const auto huge = std::numeric_limits<std::size_t>::max();
    // Offsets this large catch a bounds check that adds: the largest size_t plus 4 wraps round to
    // 3, which looks as if it lay inside the five bytes.
    EXPECT_EQ(r.u32(huge), 0u);
    EXPECT_EQ(r.u32(huge - 1), 0u);
    EXPECT_EQ(r.text(huge - 2, 10), "");
}

TEST(ByteCodec, TextStopsAtZeroOrWidth)
{
    // The length 9 is passed so that the zero and the GH behind it get into the string; without it
    // the data would end at F.
    const std::string raw("ABCDEF\0GH", 9);
    const std::vector<std::uint8_t> data(raw.begin(), raw.end());
    const ByteReader r(data);
    EXPECT_EQ(r.text(0, 4), "ABCD");   // full width, no terminator
    EXPECT_EQ(r.text(0, 9), "ABCDEF"); // first zero ends it
    EXPECT_EQ(r.text(7, 20), "GH");    // end of data ends it
    EXPECT_EQ(r.text(2, 0), "");
}

TEST(ByteCodec, TextWritesAreZeroFilledAndCut)
{
    struct Case {
        const char* name;
        // Chooses the writer: setFullText may use all five bytes, while setText keeps the last one
        // for a terminator.
        bool full;
        std::string text;
        std::string expected; // the 5-byte field afterwards
    };
    const Case cases[] = {
        {"short text zero-fills", false, "ab", std::string("ab\0\0\0", 5)},
        {"long text keeps a terminator", false, "abcdefg", std::string("abcd\0", 5)},
        {"full text may fill the field", true, "abcdefg", "abcde"},
        {"empty clears the field", false, "", std::string(5, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The field takes bytes 1 to 5 of seven. The X on either side shows a write that starts
        // early or runs past the width.
        std::vector<std::uint8_t> data(7, 'X');
        ByteWriter w(data);
        if (c.full)
            w.setFullText(1, 5, c.text);
        else
            w.setText(1, 5, c.text);
        EXPECT_EQ(std::string(data.begin() + 1, data.begin() + 6), c.expected);
        EXPECT_EQ(data[0], 'X');
        EXPECT_EQ(data[6], 'X');
    }
}

TEST(ByteCodec, WritesPastTheEndAreDropped)
{
    std::vector<std::uint8_t> data(3, 0);
    ByteWriter w(data);
    // Of DD CC BB AA, low byte first, only DD and CC fit at offsets 1 and 2. The number is cut,
    // not refused as a whole.
    w.setU32(1, 0xAABBCCDDu);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0, 0xDD, 0xCC}));
    // The second byte of this write would have the offset max + 1, which wraps to 0. Byte 0 still
    // being zero below shows that nothing landed there.
    w.setU16(std::numeric_limits<std::size_t>::max(), 0xFFFF);
    // One byte is left in the data and it takes the x. The terminator's place is counted from the
    // field width of 10, not from the bytes present, so no zero replaces the x.
    w.setText(2, 10, "xyz");
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0, 0xDD, 'x'}));
}

// ---------------------------------------------------------------- records
//
// Each field below is described with its offset and width as the layout
// gives them, independently of the constants in the header: the round trip
// proves the accessors hit exactly those bytes and nothing else.

template <class R>
struct NumField {
    std::string name;
    std::size_t offset;
    std::size_t width; // 1, 2 or 4
    // Numbers travel as 32 bits whatever their width, so one table can hold fields of one, two and
    // four bytes; the lambdas narrow them to the accessor's own type.
    std::function<void(R&, std::uint32_t)> set;
    std::function<std::uint32_t(const R&)> get;
};

// A text entry of a layout table. The width includes the terminator's byte: a setter keeps at most
// width - 1 characters, while a getter must also cope with a field filled to its last byte.
template <class R>
struct TextField {
    std::string name;
    std::size_t offset;
    std::size_t width;
    std::function<void(R&, std::string_view)> set;
    std::function<std::string(const R&)> get;
};

// Makes a record in which no byte is zero, since the top bit is set in each one: 0x80, 0x87, 0x8E
// and so on. A terminator or zero fill that a setter leaves out therefore shows, and neighbouring
// bytes differ, so a shifted write does too.
template <class R>
R patterned()
{
    R r;
    for (std::size_t i = 0; i < R::kSize; ++i)
        r.bytes[i] = static_cast<std::uint8_t>(0x80 | (i * 7));
    return r;
}

// Writes the numbers, then the texts, into one patterned record and checks the raw bytes after
// each write. Bytes that no table entry names must still hold the pattern afterwards. The tables
// must stay inside R::kSize, because their offsets index the record's bytes directly.
template <class R>
void expectRoundTrip(const std::vector<NumField<R>>& nums, const std::vector<TextField<R>>& texts)
{
    R r = patterned<R>();
    const R original = r;
    // Marks the bytes some field claims; the rest are compared with the untouched copy at the end.
    std::vector<bool> named(R::kSize, false);

    std::uint32_t salt = 0x11;
    for (const auto& f : nums) {
        SCOPED_TRACE(f.name);
        // The shift is done in 64 bits because a four-byte field shifts by 32, which is undefined
        // for a 32-bit one. A width of 1 gives the mask 0xFF, a width of 4 gives 0xFFFFFFFF.
        const std::uint64_t mask = (std::uint64_t{1} << (8 * f.width)) - 1;
        // The salt raises each byte of the value, so neighbouring fields get different numbers.
        // The first field starts from 0xB2C3D4E5, which is cut to 0xE5 for one byte or 0xD4E5 for
        // two.
        const auto value = static_cast<std::uint32_t>((0xA1B2C3D4u + salt++ * 0x01010101u) & mask);
        f.set(r, value);
        EXPECT_EQ(f.get(r), value);
        for (std::size_t i = 0; i < f.width; ++i) {
            // Compares the stored bytes with the table's offset, not just the getter's answer: a
            // setter and getter that shared a wrong offset would agree with each other.
            EXPECT_EQ(r.bytes[f.offset + i], (value >> (8 * i)) & 0xFF) << "byte " << i;
            named[f.offset + i] = true;
        }
    }
    for (const auto& f : texts) {
        SCOPED_TRACE(f.name);
        std::string value;
        // Three characters more than the field is wide, so the setter has to cut. For a width of 6
        // it gets nine letters, keeps five and puts a zero in the sixth byte.
        for (std::size_t i = 0; i < f.width + 3; ++i)
            value.push_back(static_cast<char>('A' + (salt + i) % 26));
        ++salt;
        f.set(r, value);
        EXPECT_EQ(f.get(r), value.substr(0, f.width - 1));
        EXPECT_EQ(r.bytes[f.offset], static_cast<std::uint8_t>(value[0]));
        EXPECT_EQ(r.bytes[f.offset + f.width - 1], 0);
        for (std::size_t i = 0; i < f.width; ++i)
            named[f.offset + i] = true;
    }

    for (std::size_t i = 0; i < R::kSize; ++i)
        if (!named[i]) {
            EXPECT_EQ(r.bytes[i], original.bytes[i]) << "unnamed byte " << i << " changed";
        }

    // Read back from the bytes alone, as after a trip through a file.
    const R copy = R::fromBytes(r.bytes);
    for (const auto& f : nums)
        EXPECT_EQ(f.get(copy), f.get(r)) << f.name;
    for (const auto& f : texts)
        EXPECT_EQ(f.get(copy), f.get(r)) << f.name;

    // A field filled to its last byte reads within its width, even with the
    // next field's bytes right behind it.
    R full = patterned<R>();
    for (const auto& f : texts) {
        SCOPED_TRACE(f.name + " full width");
        for (std::size_t i = 0; i < f.width; ++i)
            full.bytes[f.offset + i] = 'z';
        EXPECT_EQ(f.get(full), std::string(f.width, 'z'));
        // Overwrites a field full of z with two letters. Leftovers would not show through the
        // getter, which stops at the first zero, so the bytes from 2 on are checked directly.
        f.set(full, "ok");
        EXPECT_EQ(f.get(full), "ok");
        for (std::size_t i = 2; i < f.width; ++i)
            EXPECT_EQ(full.bytes[f.offset + i], 0) << "not zero-filled at " << i;
    }
}

TEST(Records, InfHeaderRoundTrip)
{
    using R = InfHeader;
    // The columns are name, offset, width, setter and getter. The narrowing casts lose nothing,
    // because the round trip has already masked the value to the width given here.
    std::vector<NumField<R>> nums = {
        {"version", 0, 1, [](R& r, std::uint32_t v) { r.setVersion(std::uint8_t(v)); }, [](const R& r) { return std::uint32_t{r.version()}; }},
        {"archive type", 75, 1, [](R& r, std::uint32_t v) { r.setArchiveType(std::uint8_t(v)); }, [](const R& r) { return std::uint32_t{r.archiveType()}; }},
        {"password use", 183, 1, [](R& r, std::uint32_t v) { r.setPasswordUse(std::uint8_t(v)); }, [](const R& r) { return std::uint32_t{r.passwordUse()}; }},
        {"zone", 184, 2, [](R& r, std::uint32_t v) { r.setZone(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.zone()}; }},
        {"net", 186, 2, [](R& r, std::uint32_t v) { r.setNet(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.net()}; }},
        {"node", 188, 2, [](R& r, std::uint32_t v) { r.setNode(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.node()}; }},
        {"point", 190, 2, [](R& r, std::uint32_t v) { r.setPoint(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.point()}; }},
        {"qwk flag", 301, 1, [](R& r, std::uint32_t v) { r.setQwkFlag(std::uint8_t(v)); }, [](const R& r) { return std::uint32_t{r.qwkFlag()}; }},
        {"user flags", 307, 2, [](R& r, std::uint32_t v) { r.setUserFlags(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.userFlags()}; }},
        {"header length", 976, 2, [](R& r, std::uint32_t v) { r.setHeaderLength(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.headerLength()}; }},
        {"area length", 978, 2, [](R& r, std::uint32_t v) { r.setAreaRecordLength(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.areaRecordLength()}; }},
        {"mix length", 980, 2, [](R& r, std::uint32_t v) { r.setMixRecordLength(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.mixRecordLength()}; }},
        {"fti length", 982, 2, [](R& r, std::uint32_t v) { r.setFtiRecordLength(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.ftiRecordLength()}; }},
        {"name length", 985, 1, [](R& r, std::uint32_t v) { r.setNameLength(std::uint8_t(v)); }, [](const R& r) { return std::uint32_t{r.nameLength()}; }},
        {"subject length", 986, 1, [](R& r, std::uint32_t v) { r.setSubjectLength(std::uint8_t(v)); }, [](const R& r) { return std::uint32_t{r.subjectLength()}; }},
    };
    std::vector<TextField<R>> texts = {
        {"registration", 66, 9, [](R& r, std::string_view s) { r.setRegistration(s); }, [](const R& r) { return r.registration(); }},
        {"login", 76, 43, [](R& r, std::string_view s) { r.setLoginName(s); }, [](const R& r) { return r.loginName(); }},
        {"alias", 119, 43, [](R& r, std::string_view s) { r.setAliasName(s); }, [](const R& r) { return r.aliasName(); }},
        {"password", 162, 21, [](R& r, std::string_view s) { r.setPassword(s); }, [](const R& r) { return r.password(); }},
        {"sysop", 192, 41, [](R& r, std::string_view s) { r.setSysopName(s); }, [](const R& r) { return r.sysopName(); }},
        {"system", 235, 65, [](R& r, std::string_view s) { r.setSystemName(s); }, [](const R& r) { return r.systemName(); }},
        {"board id", 987, 9, [](R& r, std::string_view s) { r.setBoardId(s); }, [](const R& r) { return r.boardId(); }},
    };
    // The array elements lie back to back: reader file 4 starts at 1 + 13 * 4 = 53 and ends at 65,
    // just before the registration at 66. The lambdas capture i by value because they run after
    // the loop is over.
    for (std::size_t i = 0; i < 5; ++i)
        texts.push_back({"reader file " + std::to_string(i), 1 + 13 * i, 13,
                         [i](R& r, std::string_view s) { r.setReaderFile(i, s); },
                         [i](const R& r) { return r.readerFile(i); }});
    for (std::size_t i = 0; i < 10; ++i) {
        texts.push_back({"keyword " + std::to_string(i), 309 + 21 * i, 21,
                         [i](R& r, std::string_view s) { r.setKeyword(i, s); },
                         [i](const R& r) { return r.keyword(i); }});
        texts.push_back({"filter " + std::to_string(i), 519 + 21 * i, 21,
                         [i](R& r, std::string_view s) { r.setFilter(i, s); },
                         [i](const R& r) { return r.filter(i); }});
    }
    for (std::size_t i = 0; i < 3; ++i)
        texts.push_back({"macro " + std::to_string(i), 729 + 80 * i, 80,
                         [i](R& r, std::string_view s) { r.setMacro(i, s); },
                         [i](const R& r) { return r.macro(i); }});
    expectRoundTrip(nums, texts);
}

TEST(Records, InfHeaderArraysOutOfRangeAndReaderFileList)
{
    InfHeader h = patterned<InfHeader>();
    const InfHeader before = h;
    // Each index is at or past the array's end. Without the range check, reader file 5 would land
    // on offset 66, the registration, and keyword 10 on 309 + 210 = 519, the first filter.
    h.setReaderFile(5, "X");
    h.setKeyword(10, "X");
    h.setFilter(99, "X");
    h.setMacro(3, "X");
    EXPECT_EQ(h.bytes, before.bytes);
    EXPECT_EQ(h.readerFile(5), "");
    EXPECT_EQ(h.macro(3), "");

    InfHeader list;
    list.setReaderFile(0, "WELCOME.BBS");
    list.setReaderFile(1, "NEWS.BBS");
    list.setReaderFile(3, "AFTERGAP"); // past the empty name: not listed
    EXPECT_EQ(list.readerFiles(), (std::vector<std::string>{"WELCOME.BBS", "NEWS.BBS"}));

    InfHeader all;
    for (std::size_t i = 0; i < 5; ++i)
        all.setReaderFile(i, "F" + std::to_string(i));
    // No empty name ends this list, so the reader has to stop at the count of five and not run on
    // into the registration field.
    EXPECT_EQ(all.readerFiles().size(), 5u);
}

TEST(Records, InfHeaderStandardLengths)
{
    InfHeader h;
    h.setStandardLengths();
    EXPECT_EQ(h.headerLength(), 1230);
    // The record lengths agree with the layouts tested below: the last area field ends at 79 + 1 =
    // 80, the last mix field at 10 + 4 = 14 and the last FTI field at 184 + 2 = 186.
    EXPECT_EQ(h.areaRecordLength(), 80);
    EXPECT_EQ(h.mixRecordLength(), 14);
    EXPECT_EQ(h.ftiRecordLength(), 186);
}

TEST(Records, InfAreaRoundTrip)
{
    using R = InfArea;
    // R is given explicitly because template deduction gets nothing from braced lists. These
    // fields cover all 80 bytes without a gap, so a wrong width shows up as an overlap or a
    // changed neighbour.
    expectRoundTrip<R>(
        {
            {"flags", 77, 2, [](R& r, std::uint32_t v) { r.setFlags(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.flags()}; }},
            {"network type", 79, 1, [](R& r, std::uint32_t v) { r.setNetworkType(std::uint8_t(v)); }, [](const R& r) { return std::uint32_t{r.networkType()}; }},
        },
        {
            {"area number", 0, 6, [](R& r, std::string_view s) { r.setAreaNumber(s); }, [](const R& r) { return r.areaNumber(); }},
            {"echo tag", 6, 21, [](R& r, std::string_view s) { r.setEchoTag(s); }, [](const R& r) { return r.echoTag(); }},
            {"title", 27, 50, [](R& r, std::string_view s) { r.setTitle(s); }, [](const R& r) { return r.title(); }},
        });
}

TEST(Records, MixRecordRoundTrip)
{
    using R = MixRecord;
    expectRoundTrip<R>(
        {
            {"total", 6, 2, [](R& r, std::uint32_t v) { r.setTotal(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.total()}; }},
            {"personal", 8, 2, [](R& r, std::uint32_t v) { r.setPersonal(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.personal()}; }},
            {"fti offset", 10, 4, [](R& r, std::uint32_t v) { r.setFtiOffset(v); }, [](const R& r) { return r.ftiOffset(); }},
        },
        {
            {"area number", 0, 6, [](R& r, std::string_view s) { r.setAreaNumber(s); }, [](const R& r) { return r.areaNumber(); }},
        });
}

TEST(Records, FtiRecordRoundTrip)
{
    using R = FtiRecord;
    // The 32-bit text offset and length start at 170 and 174, with no padding to a multiple of
    // four. The numbers follow the four texts, which end at 164.
    expectRoundTrip<R>(
        {
            {"msg number", 164, 2, [](R& r, std::uint32_t v) { r.setMsgNumber(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.msgNumber()}; }},
            {"reply-to", 166, 2, [](R& r, std::uint32_t v) { r.setReplyTo(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.replyTo()}; }},
            {"reply-at", 168, 2, [](R& r, std::uint32_t v) { r.setReplyAt(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.replyAt()}; }},
            {"text offset", 170, 4, [](R& r, std::uint32_t v) { r.setTextOffset(v); }, [](const R& r) { return r.textOffset(); }},
            {"text length", 174, 4, [](R& r, std::uint32_t v) { r.setTextLength(v); }, [](const R& r) { return r.textLength(); }},
            {"flags", 178, 2, [](R& r, std::uint32_t v) { r.setFlags(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.flags()}; }},
            {"orig zone", 180, 2, [](R& r, std::uint32_t v) { r.setOrigZone(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.origZone()}; }},
            {"orig net", 182, 2, [](R& r, std::uint32_t v) { r.setOrigNet(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.origNet()}; }},
            {"orig node", 184, 2, [](R& r, std::uint32_t v) { r.setOrigNode(std::uint16_t(v)); }, [](const R& r) { return std::uint32_t{r.origNode()}; }},
        },
        {
            {"from", 0, 36, [](R& r, std::string_view s) { r.setFrom(s); }, [](const R& r) { return r.from(); }},
            {"to", 36, 36, [](R& r, std::string_view s) { r.setTo(s); }, [](const R& r) { return r.to(); }},
            {"subject", 72, 72, [](R& r, std::string_view s) { r.setSubject(s); }, [](const R& r) { return r.subject(); }},
            {"date", 144, 20, [](R& r, std::string_view s) { r.setDate(s); }, [](const R& r) { return r.date(); }},
        });
}

TEST(Records, FtiTerminateTextsCutsFullFieldsOnly)
{
    FtiRecord r = patterned<FtiRecord>();
    // Fills the four texts, bytes 0 to 163, without a single zero, so each getter would return its
    // full width if nothing were cut.
    for (std::size_t i = 0; i < 164; ++i)
        r.bytes[i] = 'q';
    const FtiRecord before = r;
    r.terminateTexts();
    EXPECT_EQ(r.from(), std::string(35, 'q'));
    EXPECT_EQ(r.to(), std::string(35, 'q'));
    EXPECT_EQ(r.subject(), std::string(71, 'q'));
    EXPECT_EQ(r.date(), std::string(19, 'q'));
    // Only the last byte of each text may change: 36 - 1, 72 - 1, 144 - 1 and 164 - 1. The numbers
    // behind the texts must stay as they were.
    for (std::size_t i = 0; i < FtiRecord::kSize; ++i)
        if (i != 35 && i != 71 && i != 143 && i != 163) {
            EXPECT_EQ(r.bytes[i], before.bytes[i]) << i;
        }
}

TEST(Records, XtiAndPersonalIdxRoundTrip)
{
    using X = XtiRecord;
    expectRoundTrip<X>(
        {{"status", 0, 1, [](X& r, std::uint32_t v) { r.setStatus(std::uint8_t(v)); }, [](const X& r) { return std::uint32_t{r.status()}; }}},
        {});
    using P = PersonalIdxEntry;
    expectRoundTrip<P>(
        {{"fti offset", 0, 4, [](P& r, std::uint32_t v) { r.setFtiOffset(v); }, [](const P& r) { return r.ftiOffset(); }}},
        {});
}

TEST(Records, FromBytesZeroFillsAShortRecord)
{
    // Seven of the fourteen bytes: the area number and the low byte of the total. The missing high
    // byte counts as zero, so the total is 5.
    const std::vector<std::uint8_t> part{'1', '0', 0, 0, 0, 0, 5};
    const MixRecord m = MixRecord::fromBytes(part);
    EXPECT_EQ(m.areaNumber(), "10");
    EXPECT_EQ(m.total(), 5);
    EXPECT_EQ(m.ftiOffset(), 0u);

    // Input longer than the record is cut: only the first fourteen of these twenty bytes count.
    std::vector<std::uint8_t> longer(20, 0xFF);
    EXPECT_EQ(MixRecord::fromBytes(longer).ftiOffset(), 0xFFFFFFFFu);
}

TEST(Records, GlobalMessageNumberIsOffsetOverRecordSize)
{
    EXPECT_EQ(globalMessageNumber(0), 0u);
    EXPECT_EQ(globalMessageNumber(186), 1u);
    // An offset inside a record rounds down to that record: 186185 / 186 gives 1000. Numbers start
    // at zero, so offset 186 is message 1.
    EXPECT_EQ(globalMessageNumber(186 * 1000 + 185), 1000u);
    EXPECT_EQ(ftiOffsetOf(3), 558u);
}

} // namespace
} // namespace tarvelo::bluewave
