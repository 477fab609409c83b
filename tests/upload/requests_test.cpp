/*
 * Tests the file request list (.Req) and the offline configuration (.Pdq), both as raw bytes and
 * read back. Writing and then reading cannot show an error made the same way on both sides, so the
 * layout tests look at fixed offsets, and some input is put together by hand. The later tests
 * follow where a configuration comes from: the packet's header when there is no .Pdq, the .Pdq
 * once it exists, and its area list only if the area flag is set.
 */
#include "upload/requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forge.h"
#include "support/temp_dir.h"
#include "upload_fixture.h"

namespace tarvelo::upload {
namespace {

namespace fs = std::filesystem;
using fixture::bytesAt;
using fixture::u16At;

// Names of 9, 12 and 13 characters cover a padded record, one with a single zero byte, and one
// with no room for a terminator. A reader must therefore stop at 13 bytes as well as at a zero.
TEST(FileRequests, RoundTripIn13ByteRecords)
{
    testing::TempDir dir;
    const std::vector<std::string> names{"FILES.ZIP", "THIRTEEN.CHR", "ABCDEFGH.XYZ1"};
    ASSERT_TRUE(writeFileRequests(dir / "TESTBW.Req", names));
    const std::string bytes = dir.read("TESTBW.Req");
    ASSERT_EQ(bytes.size(), 3u * 13u);
    // The length is passed because the literal holds zero bytes, and a plain conversion would stop
    // at the first one.
    EXPECT_EQ(bytes.substr(0, 13), std::string("FILES.ZIP\0\0\0\0", 13));
    EXPECT_EQ(bytes.substr(26, 13), "ABCDEFGH.XYZ1"); // fills its record
    // Reading finds the file although the name is given in another case than it was written.
    EXPECT_EQ(readFileRequests(dir / "testbw.req"), names);
}

// Saving an empty list makes a .Req of no bytes and still creates the 256-byte .Upl. A missing
// .Req reads the same as an empty one.
TEST(FileRequests, EmptyListStillMakesTheUplHeader)
{
    testing::TempDir dir;
    ASSERT_TRUE(saveFileRequests(dir.path(), "TESTBW", fixture::sampleInf(), {}));
    EXPECT_EQ(fs::file_size(dir / "TESTBW.Req"), 0u);
    EXPECT_EQ(fs::file_size(dir / "TESTBW.Upl"), 256u);
    EXPECT_TRUE(readFileRequests(dir / "TESTBW.Req").empty());
    EXPECT_TRUE(readFileRequests(dir / "NONE.Req").empty());
}

TEST(FileRequests, ShortLastRecordAndEmptyRecordsAreTolerated)
{
    testing::TempDir dir;
    // A full record, an all-zero one and three bytes of a third: the zero record is skipped, and
    // the short one is read as far as it goes.
    dir.write("X.REQ", std::string("A.ZIP\0\0\0\0\0\0\0\0", 13) + std::string(13, '\0') + "B.Z");
    EXPECT_EQ(readFileRequests(dir / "X.REQ"), (std::vector<std::string>{"A.ZIP", "B.Z"}));
}

// Fills the first and last keyword and only some of the other slots, so a wrong record width or
// start shows up in the offsets checked later. Two values are too long on purpose.
OfflineConfig sampleConfig()
{
    OfflineConfig c;
    c.keywords[0] = "TARVELO";
    c.keywords[9] = std::string(25, 'k'); // cut to 20
    c.filters[1] = "SPAM";
    c.macros[2] = std::string(90, 'm');   // cut to 77
    c.password = "secret";
    c.passwordUse = password_use::kDoor | password_use::kReader;
    c.flags = door_flag::kHotkeys | door_flag::kGraphics | door_flag::kAreaChanges;
    c.areaTags = {"LOCAL", "FIDO_SYSOP"};
    return c;
}

TEST(OfflineConfig, PdqHasTheFormatsLayout)
{
    testing::TempDir dir;
    ASSERT_TRUE(writePdq(dir / "TESTBW.Pdq", sampleConfig()));
    const std::string b = dir.read("TESTBW.Pdq");
    // The fixed part is 678 bytes, and each area tag adds a record of 21: two tags make 720.
    ASSERT_EQ(b.size(), 678u + 2 * 21u);
    EXPECT_EQ(bytesAt(b, 0, 8), std::string("TARVELO\0", 8));
    // Keyword slots are 21 bytes wide, 20 characters and a zero, so slot 9 starts at 189 and the
    // filters follow at 210.
    EXPECT_EQ(bytesAt(b, 9 * 21, 21), std::string(20, 'k') + '\0');
    EXPECT_EQ(bytesAt(b, 210 + 21, 5), std::string("SPAM\0", 5));
    // Macro slots are 78 bytes from offset 420 on; the third starts at 576 and ends at 654, where
    // the password begins.
    EXPECT_EQ(bytesAt(b, 420 + 2 * 78, 78), std::string(77, 'm') + '\0');
    EXPECT_EQ(bytesAt(b, 654, 7), std::string("secret\0", 7));
    EXPECT_EQ(static_cast<unsigned char>(b[675]), 0x03);
    // The flags are a 16-bit value; the three set in the sample add up to 0x000D.
    EXPECT_EQ(u16At(b, 676), 0x000Du);
    EXPECT_EQ(bytesAt(b, 678, 21), std::string("LOCAL") + std::string(16, '\0'));
    EXPECT_EQ(bytesAt(b, 699, 11), std::string("FIDO_SYSOP\0", 11));
}

TEST(OfflineConfig, RoundTripWithAndWithoutAreaChanges)
{
    testing::TempDir dir;
    OfflineConfig written = sampleConfig();
    ASSERT_TRUE(writePdq(dir / "A.Pdq", written));
    auto read = readPdq(dir / "a.pdq");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->keywords[0], "TARVELO");
    // Overlong values come back cut, so these are compared with the cut text and not with what was
    // written.
    EXPECT_EQ(read->keywords[9], std::string(20, 'k'));
    EXPECT_EQ(read->filters[1], "SPAM");
    EXPECT_EQ(read->macros[2], std::string(77, 'm'));
    EXPECT_EQ(read->password, "secret");
    EXPECT_EQ(read->passwordUse, written.passwordUse);
    EXPECT_EQ(read->flags, written.flags);
    EXPECT_EQ(read->areaTags, written.areaTags);

    // without area changes the areas are neither written nor read
    written.flags = door_flag::kExpert;
    ASSERT_TRUE(writePdq(dir / "A.Pdq", written));
    EXPECT_EQ(fs::file_size(dir / "A.Pdq"), 678u);
    // An area record is added by hand behind the 678 bytes. The writer left it out, so only this
    // shows that the reader too goes by the flag and not by the file's length.
    dir.write("B.PDQ", dir.read("A.Pdq") + std::string("LOCAL") + std::string(16, '\0'));
    EXPECT_TRUE(readPdq(dir / "B.PDQ")->areaTags.empty());
    EXPECT_FALSE(readPdq(dir / "NONE.PDQ"));
}

TEST(OfflineConfig, TruncatedPdqReadsAsFarAsItGoes)
{
    testing::TempDir dir;
    ASSERT_TRUE(writePdq(dir / "A.Pdq", sampleConfig()));
    // 700 bytes leave 22 after the fixed part: one whole area record and one byte of the next,
    // which is dropped.
    dir.write("CUT.PDQ", dir.read("A.Pdq").substr(0, 700)); // one and a bit area records
    const auto cut = readPdq(dir / "CUT.PDQ");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->areaTags, std::vector<std::string>{"LOCAL"});
    dir.write("TINY.PDQ", "KEY");
    // Even a file that ends within its first field is read, with the remaining fields left empty.
    EXPECT_EQ(readPdq(dir / "TINY.PDQ")->keywords[0], "KEY");
}

TEST(OfflineConfig, InfFallbackUsesThePublishedUserFlagBits)
{
    bluewave::InfHeader inf = fixture::sampleInf();
    inf.setPassword("doorpw");
    inf.setPasswordUse(password_use::kReader);
    // Five bits go in and three door flags come out: user flags and door flags are different sets,
    // so the value must be translated, not copied.
    inf.setUserFlags(0x0001 | 0x0004 | 0x0008 | 0x0010 | 0x0100);
    inf.setKeyword(3, "KW");
    inf.setFilter(0, "FL");
    // The packet header has room for 79 characters in a macro, two more than a .Pdq. The cut
    // happens on saving, not when the values are taken over.
    inf.setMacro(1, std::string(79, 'M'));

    const OfflineConfig c = offlineConfigFromInf(inf);
    EXPECT_EQ(c.password, "doorpw");
    EXPECT_EQ(c.passwordUse, password_use::kReader);
    EXPECT_EQ(c.flags, door_flag::kHotkeys | door_flag::kGraphics | door_flag::kNoMyMail);
    EXPECT_EQ(c.keywords[3], "KW");
    EXPECT_EQ(c.filters[0], "FL");
    EXPECT_EQ(c.macros[1], std::string(79, 'M'));

    // saved, the macro is cut to its .PDQ width and the .UPL header appears
    testing::TempDir dir;
    ASSERT_TRUE(saveOfflineConfig(dir.path(), "TESTBW", inf, c));
    EXPECT_EQ(readPdq(dir / "TESTBW.Pdq")->macros[1], std::string(77, 'M'));
    EXPECT_EQ(fs::file_size(dir / "TESTBW.Upl"), 256u);
}

// Three areas; only 2 has mail, so only 2 is in the .MIX.
void writeThreeAreaPacket(const fs::path& dir)
{
    forge::Packet p;
    p.id = "TESTBW";
    p.login = "John Doe";
    p.areas = {{"1", "LOCAL", "Local"}, {"2", "FIDO_SYSOP", "Sysops"}, {"12", "TECH", "Technical"}};
    forge::Message m;
    m.area = "2";
    m.from = "Alice";
    m.to = "All";
    m.subject = "Hi";
    m.text = "Hello\n";
    p.messages = {m};
    forge::writeUnpacked(p, dir);
}

// Keeps the order of the area list, so the expected tags follow the packet and not the .Pdq.
std::vector<std::string> activeTags(const OfflineConfigStart& start)
{
    std::vector<std::string> tags;
    for (const ConfigArea& area : start.areas)
        if (area.active)
            tags.push_back(area.tag);
    return tags;
}

TEST(OfflineConfig, OpensWithThePdqAreasOnlyWhenTheyWereChanged)
{
    testing::TempDir dir;
    writeThreeAreaPacket(dir / "packet");
    fs::create_directories(dir / "reply");

    // There is no .Pdq yet, so all three areas are listed and the one with mail starts active.
    const OfflineConfigStart fresh = loadOfflineConfig(dir / "packet", dir / "reply", "TESTBW");
    ASSERT_EQ(fresh.areas.size(), 3u);
    EXPECT_EQ(fresh.areas[2].number, "12");
    EXPECT_EQ(fresh.areas[2].title, "Technical");
    EXPECT_EQ(activeTags(fresh), std::vector<std::string>{"FIDO_SYSOP"});
    EXPECT_FALSE(fresh.areasFromPdq);

    OfflineConfig changed = sampleConfig(); // LOCAL and FIDO_SYSOP, with area changes
    // Given as TECH, LOCAL but expected back as LOCAL, TECH, and FIDO_SYSOP is now inactive
    // although it has mail: the .Pdq list replaces the packet's choice and does not add to it.
    changed.areaTags = {"TECH", "LOCAL"};
    ASSERT_TRUE(writePdq(dir / "reply" / "TESTBW.Pdq", changed));
    const OfflineConfigStart again = loadOfflineConfig(dir / "packet", dir / "reply", "TESTBW");
    EXPECT_EQ(activeTags(again), (std::vector<std::string>{"LOCAL", "TECH"}));
    EXPECT_TRUE(again.areasFromPdq);
    EXPECT_EQ(again.config.password, "secret");

    changed.flags = door_flag::kExpert; // settings only: the packet's areas start active
    ASSERT_TRUE(writePdq(dir / "reply" / "TESTBW.Pdq", changed));
    const OfflineConfigStart settingsOnly = loadOfflineConfig(dir / "packet", dir / "reply", "TESTBW");
    EXPECT_EQ(activeTags(settingsOnly), std::vector<std::string>{"FIDO_SYSOP"});
    EXPECT_FALSE(settingsOnly.areasFromPdq);
    EXPECT_EQ(settingsOnly.config.flags, door_flag::kExpert);

    // With neither packet nor .Pdq the caller gets an empty start to work with, not a failure.
    const OfflineConfigStart nothing = loadOfflineConfig(dir / "none", dir / "none", "TESTBW");
    EXPECT_TRUE(nothing.areas.empty());
    EXPECT_TRUE(nothing.config.password.empty());
    EXPECT_EQ(nothing.config.flags, 0);
}

} // namespace
} // namespace tarvelo::upload
