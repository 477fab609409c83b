/*
 * Writes packets to a scratch directory and reads the resulting files back byte by byte at fixed
 * offsets. Most tests start from the one description in kBoard, turned into a Packet by
 * parseDescription and written by writeUnpacked; another fills the Packet directly. The central
 * check follows the links between files: MIX records point into FTI, and FTI records point into
 * DAT. The last test needs no files, as it looks only at the proposed packet name.
 */
#include "forge.h"

#include "forge_test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvelo::forge {
namespace {

using forge_test::readFile;
using forge_test::text;
using forge_test::u16;
using forge_test::u32;

// Messages of two areas given interleaved; the middle area has none.
constexpr std::string_view kBoard = R"(kind bluewave
id TESTBW
board Test Board
sysop Sam Sysop
login John Doe
alias Johnny
address 1:234/56
area 1 | NETMAIL | Netmail | scan netmail
area 2 | EMPTY | Nothing here
area 10 | LOCAL | Local
message
  area 10
  from Ann
  to JOHN DOE
  subject Hello
  date 1994-03-18 18:42:10
  text <<EOT
line one
line two
EOT
end
message
  area 1
  from Bob
  to Someone
  subject Private
  flags private crash
  origin 2:345/6
  text Netmail text
end
message
  area 10
  from Carl
  to johnny
  subject Re: Hello
  reply-to 1
  lineends lf
  text a\nb\n
end
message
  area 10
  from Dora
  to All
  subject Empty
end
)";

// One decoded FTI record. The members stand in the order in which readFti fills them, so moving
// one here means moving its initializer too.
struct Fti {
    std::string from, to, subject, date;
    unsigned number, replyTo, replyAt, flags, zone, net, node;
    std::uint32_t textOffset, textLength;
};

std::vector<Fti> readFti(std::string_view b)
{
    std::vector<Fti> out;
    // Records are 186 bytes with no header before them; a shorter remainder at the end is ignored.
    // The text offset and length lie at 170 and 174, ahead of the flags at 178, but are read last
    // to match the struct.
    for (std::size_t at = 0; at + 186 <= b.size(); at += 186)
        out.push_back({text(b, at, 36), text(b, at + 36, 36), text(b, at + 72, 72), text(b, at + 144, 20),
                       u16(b, at + 164), u16(b, at + 166), u16(b, at + 168), u16(b, at + 178), u16(b, at + 180),
                       u16(b, at + 182), u16(b, at + 184), u32(b, at + 170), u32(b, at + 174)});
    return out;
}

TEST(BlueWaveFiles, InfHeaderAndAreaRecords)
{
    const forge_test::ScratchDir dir;
    writeUnpacked(parseDescription(kBoard), dir.path());
    const std::string inf = readFile(dir.path() / "TESTBW.INF");
    // The header takes 1230 bytes and each of the three areas 80, so 1470 in all. Unlike MIX, the
    // INF also lists the area without messages.
    ASSERT_EQ(inf.size(), 1230u + 3 * 80);
    EXPECT_EQ(text(inf, 76, 43), "John Doe");
    EXPECT_EQ(text(inf, 119, 43), "Johnny");
    EXPECT_EQ(u16(inf, 184), 1u);
    EXPECT_EQ(u16(inf, 186), 234u);
    EXPECT_EQ(u16(inf, 188), 56u);
    EXPECT_EQ(text(inf, 192, 41), "Sam Sysop");
    EXPECT_EQ(text(inf, 235, 65), "Test Board");
    EXPECT_EQ(forge_test::u8(inf, 301), 0u);
    EXPECT_EQ(u16(inf, 976), 1230u);
    EXPECT_EQ(u16(inf, 982), 186u);
    EXPECT_EQ(text(inf, 987, 9), "TESTBW");

    // The third area record starts at 1390. Within a record the flags follow the title at 27 + 50
    // = 77.
    const std::size_t local = 1230 + 2 * 80;
    EXPECT_EQ(text(inf, local, 6), "10");
    EXPECT_EQ(text(inf, local + 6, 21), "LOCAL");
    EXPECT_EQ(text(inf, local + 27, 50), "Local");
    EXPECT_EQ(u16(inf, 1230 + 77), unsigned(kAreaScan | kAreaNetmail));
    EXPECT_EQ(u16(inf, 1230 + 80 + 77), unsigned(kAreaScan));
}

TEST(BlueWaveFiles, MixFtiAndDatAgree)
{
    const forge_test::ScratchDir dir;
    writeUnpacked(parseDescription(kBoard), dir.path());
    const std::string mix = readFile(dir.path() / "TESTBW.MIX");
    const std::string dat = readFile(dir.path() / "TESTBW.DAT");
    const auto fti = readFti(readFile(dir.path() / "TESTBW.FTI"));

    // One record per area with messages, in the board's order; the area
    // without messages has none.
    ASSERT_EQ(mix.size(), 2u * 14);
    EXPECT_EQ(text(mix, 0, 6), "1");
    EXPECT_EQ(u16(mix, 6), 1u);
    EXPECT_EQ(u16(mix, 8), 0u);
    EXPECT_EQ(u32(mix, 10), 0u);
    EXPECT_EQ(text(mix, 14, 6), "10");
    EXPECT_EQ(u16(mix, 14 + 6), 3u);
    EXPECT_EQ(u16(mix, 14 + 8), 2u); // login and alias, any case
    // Area 1 has one message, so the records of area 10 begin one FTI record in, at byte 186.
    EXPECT_EQ(u32(mix, 14 + 10), 186u);

    ASSERT_EQ(fti.size(), 4u);
    EXPECT_EQ(fti[0].from, "Bob");
    EXPECT_EQ(fti[0].flags, unsigned(kMsgPrivate | kMsgCrash));
    EXPECT_EQ(fti[0].zone, 2u);
    EXPECT_EQ(fti[0].net, 345u);
    EXPECT_EQ(fti[0].node, 6u);
    EXPECT_EQ(fti[1].from, "Ann");
    EXPECT_EQ(fti[1].date, "18 Mar 94  18:42:10");
    // Numbers restart in each area: this is the second record of the file but the first message of
    // area 10.
    EXPECT_EQ(fti[1].number, 1u);
    EXPECT_EQ(fti[1].replyAt, 2u); // found from the answer
    EXPECT_EQ(fti[2].number, 2u);
    EXPECT_EQ(fti[2].replyTo, 1u);

    // Expected texts in FTI order, grouped by area, not in the order of the description. Block
    // text gets CR LF, "lineends lf" keeps bare LF, and a message without text still has its
    // record.
    const std::vector<std::string> texts = {"Netmail text", "line one\r\nline two\r\n", "a\nb\n", ""};
    std::uint32_t expectedOffset = 0;
    // Stored lengths are 13, 21, 5 and 1, giving offsets 0, 13, 34 and 39. Each text must begin
    // exactly where the previous one ended.
    for (std::size_t i = 0; i < fti.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fti[i].textOffset, expectedOffset);
        ASSERT_EQ(fti[i].textLength, texts[i].size() + 1); // the leading blank counts
        ASSERT_LE(fti[i].textOffset + fti[i].textLength, dat.size());
        EXPECT_EQ(dat[fti[i].textOffset], ' ');
        EXPECT_EQ(dat.substr(fti[i].textOffset + 1, fti[i].textLength - 1), texts[i]);
        expectedOffset += fti[i].textLength;
    }
    // The sum, 40, must be the whole file, so nothing may follow the last text.
    EXPECT_EQ(dat.size(), expectedOffset);
}

TEST(BlueWaveFiles, NamesInSmallLetters)
{
    const forge_test::ScratchDir dir;
    Packet p = parseDescription(kBoard);
    // An attached file with a mixed-case name shows that lowering covers the whole name, and not
    // just the packet's own four files.
    p.files.push_back({"NewFiles.BW", "x"});
    writeUnpacked(p, dir.path(), NameCase::Lower);
    for (const char* name : {"testbw.inf", "testbw.mix", "testbw.fti", "testbw.dat", "newfiles.bw"})
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "TESTBW.INF"));
}

TEST(BlueWaveFiles, PacketFilledInCode)
{
    Packet p;
    p.id = "CODE";
    p.login = "Me";
    p.areas = {{"A", "TAG", "Title"}};
    Message m;
    m.area = "A";
    // Differs from the login in case only, so both copies of the message count as personal in the
    // MIX record.
    m.to = "ME";
    m.text = "x";
    m.lineEnd = LineEnd::Raw;
    p.messages = {m, m};
    const forge_test::ScratchDir dir;
    writeUnpacked(p, dir.path());
    const std::string mix = readFile(dir.path() / "CODE.MIX");
    ASSERT_EQ(mix.size(), 14u);
    EXPECT_EQ(u16(mix, 6), 2u);
    EXPECT_EQ(u16(mix, 8), 2u);
    EXPECT_EQ(readFile(dir.path() / "CODE.DAT"), " x x");

    // A message whose area is not in the packet's list makes writeUnpacked throw.
    p.messages[1].area = "B";
    EXPECT_THROW(writeUnpacked(p, dir.path()), std::runtime_error);
    p.areas.push_back({"A", "TWICE", "Same number"});
    EXPECT_THROW(writeUnpacked(p, dir.path()), std::runtime_error);
}

TEST(BlueWaveFiles, DefaultPacketNameFollowsTheDay)
{
    Packet p;
    p.id = "DEMO";
    p.date = {1994, 3, 20, 2, 10, 0}; // a Sunday
    EXPECT_EQ(defaultPacketName(p), "DEMO.SU1");
    p.date = {1994, 3, 23, 2, 10, 0};
    EXPECT_EQ(defaultPacketName(p, NameCase::Lower), "demo.we1");
    // For this kind the extension is fixed and the day, still a Wednesday here, plays no part.
    p.kind = Kind::Qwk;
    EXPECT_EQ(defaultPacketName(p), "DEMO.QWK");
}

} // namespace
} // namespace tarvelo::forge
