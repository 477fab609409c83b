/*
 * Checks the unpacked QWK files byte by byte: the index's floating-point block numbers, the
 * 128-byte block layout of MESSAGES.DAT, the lines of CONTROL.DAT and the index files. The larger
 * tests parse kBoard, write it to a scratch directory and follow the index records to the headers
 * they point at. Hand-built packets cover text sizes at block edges, a packet without messages and
 * area numbers that cannot be conferences.
 */
#include "forge.h"

#include "forge_test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvelo::forge {
namespace {

using forge_test::readFile;
using forge_test::u16;

std::string field(std::string_view header, std::size_t at, std::size_t width)
{
    return std::string(header.substr(at, width));
}

struct MbfCase {
    std::uint32_t block;
    std::array<std::uint8_t, 4> bytes;
};

// The numbers are in Microsoft Binary Format: three mantissa bytes, lowest first, then an exponent
// with a bias of 128. 1000 is 0.9765625 * 2^10, so the exponent byte is 0x80 + 10 = 0x8A; the
// leading mantissa bit is implied, which leaves 0x7A in the third byte. Zero is four zero bytes.
TEST(Mbf, KnownBytePatterns)
{
    const MbfCase cases[] = {
        {1, {0x00, 0x00, 0x00, 0x81}},   {2, {0x00, 0x00, 0x00, 0x82}},   {3, {0x00, 0x00, 0x40, 0x82}},
        {255, {0x00, 0x00, 0x7F, 0x88}}, {1000, {0x00, 0x00, 0x7A, 0x8A}}, {0, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const MbfCase& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(mbfFromBlock(c.block), c.bytes);
        EXPECT_EQ(blockFromMbf(c.bytes), c.block);
    }
    // The round trip runs beyond 65535, so block numbers that need more than 16 bits are covered
    // too.
    for (std::uint32_t block = 1; block < 70000; block += 7)
        ASSERT_EQ(blockFromMbf(mbfFromBlock(block)), block);
}

TEST(QwkFiles, BlockCountFollowsTheText)
{
    struct Case {
        std::size_t textBytes;
        std::uint32_t blocks;
    };
    // The count includes the header block: 1 plus the text size divided by 128, rounded up. 128
    // bytes still fit one text block and give 2, while 129 need another and give 3.
    for (const Case c : {Case{0, 1}, Case{100, 2}, Case{127, 2}, Case{128, 2}, Case{129, 3}, Case{256, 3}}) {
        SCOPED_TRACE(c.textBytes);
        EXPECT_EQ(qwkBlockCount(c.textBytes), c.blocks);

        Packet p;
        p.kind = Kind::Qwk;
        p.areas = {{"1", "", "One"}};
        Message m;
        m.area = "1";
        m.text = std::string(c.textBytes, 'x');
        p.messages = {m};
        const forge_test::ScratchDir dir;
        writeUnpacked(p, dir.path());
        const std::string dat = readFile(dir.path() / "MESSAGES.DAT");
        // The file opens with one block ahead of the first message, hence the 1 added to the
        // message's own blocks.
        ASSERT_EQ(dat.size(), 128u * (1 + c.blocks));
        // The first header starts at offset 128 and its block count sits at 116 within it,
        // left-aligned and filled with spaces.
        EXPECT_EQ(field(dat, 128 + 116, 6), (std::to_string(c.blocks) + "     ").substr(0, 6));
        // The text starts at 256, behind the leading block and the header. What it leaves of its
        // last block must be spaces: 28 of them after 100 bytes.
        EXPECT_EQ(dat.substr(256 + c.textBytes), std::string(128 * (c.blocks - 1) - c.textBytes, ' '));
    }
}

// The message for conference 3 stands before those for conference 0, so the file order differs
// from the order here. Its addressee is in lower case while the login is in capitals, which makes
// the personal index depend on a comparison that ignores case.
constexpr std::string_view kBoard = R"(kind qwk
id TESTQWK
board Test Board
city Here
phone 555-0100
sysop Sam Sysop
login JOHN DOE
date 1994-03-20 02:10:05
welcome HELLO
goodbye BYE
area 0 | M | Main
area 3 | N | Netmail | scan netmail
area 300 | E | Empty
message
  area 3
  number 1234567
  from Someone With A Very Long Name Indeed
  to john doe
  subject Private and read
  date 1994-03-18 18:42
  flags private received
  text one\ntwo\n
end
message
  area 0
  number 5
  from Ann
  to All
  subject Plain
  text x
end
message
  number 6
  reply-to 5
  from Bob
  to JOHN DOE
  subject Re: Plain
  flags received
  lineends crlf
  text a\nb
end
message
  number 7
  flags private
  rawdate 03\xC418\xC49412:00
end
)";

TEST(QwkFiles, ControlDatLines)
{
    const forge_test::ScratchDir dir;
    writeUnpacked(parseDescription(kBoard), dir.path());
    // The 4 is the number of messages and the 2 after it is the number of conferences less one, as
    // QWK counts them. The board has no news file, so an empty line holds its place between HELLO
    // and BYE.
    EXPECT_EQ(readFile(dir.path() / "CONTROL.DAT"),
              "Test Board\r\nHere\r\n555-0100\r\nSam Sysop\r\n0,TESTQWK\r\n03-20-1994,02:10:05\r\nJOHN DOE\r\n"
              "\r\n3\r\n4\r\n2\r\n0\r\nMain\r\n3\r\nNetmail\r\n300\r\nEmpty\r\nHELLO\r\n\r\nBYE\r\n");
}

TEST(QwkFiles, HeadersTextsAndIndexes)
{
    const forge_test::ScratchDir dir;
    writeUnpacked(parseDescription(kBoard), dir.path());
    const std::string dat = readFile(dir.path() / "MESSAGES.DAT");
    ASSERT_EQ(dat.size() % 128, 0u);

    // Conference 0 comes first (board order), then 3; nothing for 300.
    const std::string main = readFile(dir.path() / "000.NDX");
    const std::string net = readFile(dir.path() / "003.NDX");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "300.NDX"));
    ASSERT_EQ(main.size(), 3u * 5);
    ASSERT_EQ(net.size(), 1u * 5);

    // An index record is five bytes: the block number in four, then the conference. Blocks count
    // from 1 and the first is not a message, so the lowest valid value is 2, which leads to offset
    // 128.
    auto headerAt = [&](std::string_view ndx, std::size_t record) {
        std::array<std::uint8_t, 4> mbf{};
        for (std::size_t i = 0; i < 4; ++i)
            mbf[i] = static_cast<std::uint8_t>(ndx[record * 5 + i]);
        const std::uint32_t block = blockFromMbf(mbf);
        EXPECT_GE(block, 2u);
        return dat.substr((block - 1) * 128, 128);
    };

    struct Expected {
        std::string_view ndx;
        std::size_t record;
        char status;
        const char* number;
        const char* date;
        const char* to;
        const char* from;
        const char* reference;
        const char* blocks;
        unsigned conference;
        unsigned logical;
        const char* text;
    };
    // The status character combines two flags: blank for neither, '-' for received, '+' for
    // private and '*' for both. Line feeds are stored as 0xE3 unless the message asks for CR LF, a
    // message without text has just its header block, and the logical number runs on across
    // conferences.
    const Expected expected[] = {
        {main, 0, ' ', "5      ", "03-20-9402:10", "All", "Ann", "        ", "2     ", 0, 1, "x"},
        {main, 1, '-', "6      ", "03-20-9402:10", "JOHN DOE", "Bob", "5       ", "2     ", 0, 2, "a\r\nb"},
        {main, 2, '+', "7      ", "03\xC4" "18\xC4" "9412:00", "", "", "        ", "1     ", 0, 3, ""},
        {net, 0, '*', "1234567", "03-18-9418:42", "john doe", "Someone With A Very Long", "        ",
         "2     ", 3, 4, "one\xE3two\xE3"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.number);
        const std::string h = headerAt(e.ndx, e.record);
        ASSERT_EQ(h.size(), 128u);
        EXPECT_EQ(h[0], e.status);
        EXPECT_EQ(field(h, 1, 7), e.number);
        EXPECT_EQ(field(h, 8, 13), e.date);
        // Names are padded to 25 characters or cut there, so the long sender ends after "Long" and
        // one space.
        EXPECT_EQ(field(h, 21, 25), (std::string(e.to) + std::string(25, ' ')).substr(0, 25));
        EXPECT_EQ(field(h, 46, 25), (std::string(e.from) + std::string(25, ' ')).substr(0, 25));
        EXPECT_EQ(field(h, 108, 8), e.reference);
        EXPECT_EQ(field(h, 116, 6), e.blocks);
        EXPECT_EQ(static_cast<unsigned char>(h[122]), 0xE1u);
        EXPECT_EQ(u16(h, 123), e.conference);
        EXPECT_EQ(u16(h, 125), e.logical);
        EXPECT_EQ(static_cast<unsigned char>(e.ndx[e.record * 5 + 4]), e.conference);
        // The logical number makes each of these headers different, so searching for the whole
        // header finds its own position. The text begins one block later.
        const std::size_t at = dat.find(h) + 128;
        const std::string t(e.text);
        EXPECT_EQ(dat.substr(at, t.size()), t);
    }

    // The messages to the user, in packet order: conference 0's then 3's.
    const std::string personal = readFile(dir.path() / "PERSONAL.NDX");
    ASSERT_EQ(personal.size(), 2u * 5);
    // A personal record is the same five bytes as the message's record in its conference index.
    // Message 6 is the second record of conference 0, hence offset 5.
    EXPECT_EQ(personal.substr(0, 5), main.substr(5, 5));
    EXPECT_EQ(personal.substr(5, 5), net.substr(0, 5));
}

TEST(QwkFiles, NoPersonalIndexWithoutPersonalMail)
{
    Packet p;
    p.kind = Kind::Qwk;
    p.login = "Me";
    p.areas = {{"1", "", "One"}};
    const forge_test::ScratchDir dir;
    writeUnpacked(p, dir.path(), NameCase::Lower);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "control.dat"));
    // Without messages the file still has its leading block.
    EXPECT_EQ(readFile(dir.path() / "messages.dat").size(), 128u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "personal.ndx"));
}

TEST(QwkFiles, AreaNumberMustBeAConference)
{
    Packet p;
    p.kind = Kind::Qwk;
    p.areas = {{"A1", "", "Not a number"}};
    const forge_test::ScratchDir dir;
    EXPECT_THROW(writeUnpacked(p, dir.path()), std::runtime_error);
    // A conference number is stored in two bytes of the header, so 70000 does not fit.
    p.areas = {{"70000", "", "Too big"}};
    EXPECT_THROW(writeUnpacked(p, dir.path()), std::runtime_error);
}

} // namespace
} // namespace tarvelo::forge
