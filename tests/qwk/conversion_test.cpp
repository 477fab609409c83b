/*
 * Converts unpacked QWK packets to Blue Wave files and reads the results back. A typical test
 * builds a packet in memory, changes it to fit its question, writes it to the packet directory and
 * calls convert(). The returned counts are then held against the .Inf, .Mix, .Fti and area list
 * files, which have to agree: a .Mix record carries the byte offset of its area's first .Fti
 * record. Answers to questions are scripted before convert(), since the conversion asks while it
 * runs.
 */
#include "qwk/conversion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "packets/messages.h"
#include "qwk/area_lists.h"
#include "qwk/messages.h"
#include "qwk_fixture.h"

namespace tarvelo::qwk {
namespace {

namespace fs = std::filesystem;
using fixture::message;
using fixture::QwkTest;

class Conversion : public QwkTest {};

TEST_F(Conversion, WritesTheBlueWaveSetOfASmallBoard)
{
    forge::Packet p = fixture::smallPacket();
    // This is the order in MESSAGES.DAT. The login is John Doe and names compare without regard to
    // case, so both messages in area 7 are personal and personalCount is 2.
    p.messages = {message("1", "All", "Welcome"), message("7", "JOHN DOE", "For you"),
                  message("7", "john doe", "Re: For you"),
                  message("1", "Ann", "A subject longer than 24 characters")};
    p.messages[0].number = 100;
    p.messages[1].flags = forge::kMsgPrivate | forge::kMsgReceived;
    p.messages[2].number = 101;
    p.messages[2].replyTo = 100;
    p.messages[3].number = 123456; // passes 16 bits
    writePacket(p);

    const ConversionResult result = convert();
    ASSERT_TRUE(result.converted);
    EXPECT_EQ(result.packetId, "TESTQWK");
    EXPECT_EQ(result.replyDir, tempRoot_ / "TESTQWK.rpy");
    // symlink_status looks at the entry itself and would not follow a link. The mask leaves the
    // nine access bits, so the owner must have full access and group and others none.
    EXPECT_EQ(fs::symlink_status(result.replyDir).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(result.messages, 4u);
    EXPECT_EQ(result.personalCount, 2u);
    EXPECT_FALSE(result.indexRebuilt);

    const auto inf = bluewave::readInf(packetFile(".Inf"));
    ASSERT_TRUE(inf);
    const bluewave::InfHeader& h = inf->header;
    EXPECT_EQ(h.version(), 2);
    EXPECT_EQ(h.systemName(), "The Test Board");
    EXPECT_EQ(h.sysopName(), "Sam Sysop");
    EXPECT_EQ(h.registration(), "0");
    EXPECT_EQ(h.boardId(), "TESTQWK");
    EXPECT_EQ(h.loginName(), "John Doe");
    EXPECT_EQ(h.aliasName(), "John Doe");
    EXPECT_EQ(h.qwkFlag(), 1);
    EXPECT_EQ(h.headerLength(), 1230);
    EXPECT_EQ(h.areaRecordLength(), 80);
    EXPECT_EQ(h.mixRecordLength(), 14);
    EXPECT_EQ(h.ftiRecordLength(), 186);
    // a plain packet: the whole 25-character header fields
    EXPECT_EQ(h.nameLength(), 25);
    EXPECT_EQ(h.subjectLength(), 25);
    EXPECT_EQ(h.readerFiles(), (std::vector<std::string>{"WELCOME", "NEWS", "GOODBYE"}));
    // An .Inf area record does not depend on messages: 3 and 12 are listed here although nothing
    // was written to them.
    ASSERT_EQ(inf->areas.size(), 4u);
    const char* numbers[] = {"1", "3", "7", "12"};
    const char* titles[] = {"General", "Three", "Seven", "Quiet"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(inf->areas[i].areaNumber(), numbers[i]);
        EXPECT_EQ(inf->areas[i].echoTag(), numbers[i]);
        EXPECT_EQ(inf->areas[i].title(), titles[i]);
        EXPECT_EQ(inf->areas[i].flags(), 33);
    }

    // 007.NDX is area "7"; areas 3 and 12 have no index file and no .MIX record
    const auto mix = bluewave::readMix(packetFile(".Mix"));
    ASSERT_EQ(mixAreas(), (std::vector<std::string>{"1", "7"}));
    EXPECT_EQ(mix[0].total(), 2);
    EXPECT_EQ(mix[0].personal(), 0);
    EXPECT_EQ(mix[0].ftiOffset(), 0u);
    EXPECT_EQ(mix[1].total(), 2);
    EXPECT_EQ(mix[1].personal(), 2);
    // Area 7 starts after the two records of area 1, at byte 2 * 186 = 372.
    EXPECT_EQ(mix[1].ftiOffset(), 2u * 186);

    // Records are grouped by area and not kept in packet order: 0 and 1 are the first and fourth
    // message (area 1), 2 and 3 are the second and third (area 7).
    const auto fti = ftiRecords();
    ASSERT_EQ(fti.size(), 4u);
    EXPECT_EQ(fti[0].from(), "Sam Sysop");
    EXPECT_EQ(fti[0].to(), "All");
    EXPECT_EQ(fti[0].subject(), "Welcome");
    EXPECT_EQ(fti[0].date(), "03-10-24 09:30");
    EXPECT_EQ(fti[0].msgNumber(), 100);
    EXPECT_EQ(fti[0].textOffset(), 2u * 128); // header at block 2
    EXPECT_EQ(fti[0].textLength(), 128u);
    EXPECT_EQ(fti[0].flags(), 0);
    // The header field keeps 25 characters, the last of them the blank after "24". That blank is
    // trimmed, so 24 characters come back.
    EXPECT_EQ(fti[1].subject(), "A subject longer than 24");
    // The message number is stored in 16 bits, so 123456 wraps to 123456 - 65536 = 57920.
    EXPECT_EQ(fti[1].msgNumber(), 123456 & 0xFFFF);
    EXPECT_EQ(fti[2].to(), "JOHN DOE");
    EXPECT_EQ(fti[2].flags(), bluewave::fti_flag::kPrivate | bluewave::fti_flag::kReceived);
    EXPECT_EQ(fti[3].replyTo(), 100);
    EXPECT_EQ(fti[3].replyAt(), 0);

    // The .Al1 list has Replies, Personal and the four areas, which puts area 7 at index 4. The
    // .Al0 list below leaves out areas 3 and 12 because they have no messages.
    const auto al1 = readAreaList(packetFile(ext::Al1));
    ASSERT_EQ(al1.size(), 6u);
    EXPECT_EQ(al1[0].areaNumber(), "R");
    EXPECT_EQ(al1[0].title(), "Replies");
    EXPECT_EQ(al1[1].title(), "Personal Messages");
    EXPECT_EQ(al1[1].total(), 2);
    EXPECT_EQ(al1[1].personal(), 2);
    EXPECT_EQ(al1[4].areaNumber(), "7");
    EXPECT_EQ(al1[4].echoTag(), "7");
    EXPECT_EQ(al1[4].title(), "Seven");
    EXPECT_EQ(al1[4].total(), 2);
    EXPECT_EQ(al1[4].personal(), 2);
    EXPECT_EQ(al1[3].total(), 0); // area 3: no messages

    std::vector<std::string> al0;
    for (const auto& r : readAreaList(packetFile(ext::Al0)))
        al0.push_back(r.areaNumber() + ":" + r.title());
    EXPECT_EQ(al0, (std::vector<std::string>{"R:Replies", "P:Personal", "1:General", "7:Seven"}));
}

struct StatusCase {
    const char* name;
    char status;
    std::uint16_t flags;
};

TEST_F(Conversion, StatusCharacterGivesPrivateAndReceivedBits)
{
    using namespace bluewave::fti_flag;
    // The two bits are independent: '+' and '~' set private alone, '-', '^' and '#' set received
    // alone, '*' and '`' set both. A character with no meaning, such as 'X', sets neither and is
    // no error.
    const StatusCase cases[] = {
        {"blank", ' ', 0},           {"plus", '+', kPrivate},  {"star", '*', kPrivate | kReceived},
        {"grave", '`', kPrivate | kReceived}, {"tilde", '~', kPrivate}, {"minus", '-', kReceived},
        {"caret", '^', kReceived},   {"hash", '#', kReceived}, {"letter", 'X', 0},
    };
    forge::Packet p = fixture::smallPacket();
    // The messages share one area, so the .Fti records keep this order and record i belongs to
    // case i.
    for (const StatusCase& c : cases) {
        p.messages.push_back(message("1", "All", c.name));
        p.messages.back().qwkStatus = c.status;
    }
    writePacket(p);
    ASSERT_TRUE(convert().converted);
    const auto fti = ftiRecords();
    // The loop below indexes cases by record number, so a wrong count has to stop the test here.
    ASSERT_EQ(fti.size(), std::size(cases));
    for (std::size_t i = 0; i < fti.size(); ++i)
        EXPECT_EQ(fti[i].flags(), cases[i].flags) << cases[i].name;
}

TEST_F(Conversion, DashesWrittenAsLineDrawingBytesBecomeMinus)
{
    forge::Packet p = fixture::smallPacket();
    p.messages = {message("1", "All", "Dates")};
    // The raw field is 13 bytes, 8 of date and 5 of time with nothing between them; the blank in
    // the expected text is added by the conversion. The literal is split after each \xC4 because a
    // hex escape would take the digits that follow as part of itself.
    p.messages[0].rawDate = "03\xC4"
                            "10\xC4"
                            "9409:30";
    writePacket(p);
    ASSERT_TRUE(convert().converted);
    EXPECT_EQ(ftiRecords().at(0).date(), "03-10-94 09:30");
}

TEST_F(Conversion, FieldsKeepAll25CharactersAndPersonalComparesTheWholeField)
{
    forge::Packet p = fixture::smallPacket();
    p.login = "Alexandra Maximiliana Doe"; // 25 characters
    // The first recipient equals the login but for case. The second is the same name without its
    // last letter, so a comparison over 24 characters would count it too and give 2 instead of 1.
    p.messages = {message("1", "ALEXANDRA MAXIMILIANA DOE", "Re: Lobster bake Saturday"),
                  message("1", "Alexandra Maximiliana Do", "shorter"), message("1", "", "empty")};
    writePacket(p);
    const ConversionResult result = convert();
    ASSERT_TRUE(result.converted);
    EXPECT_EQ(result.personalCount, 1u);
    EXPECT_EQ(bluewave::readMix(packetFile(".Mix")).at(0).personal(), 1);
    const auto fti = ftiRecords();
    ASSERT_EQ(fti.size(), 3u);
    EXPECT_EQ(fti[0].subject(), "Re: Lobster bake Saturday");
    EXPECT_EQ(fti[0].to(), "ALEXANDRA MAXIMILIANA DOE");
}

TEST_F(Conversion, DamagedIndexesAreToldOnceAndRebuiltWhenTheUserAgrees)
{
    forge::Packet p = fixture::smallPacket();
    p.messages = {message("1", "All", "one"), message("1", "All", "two"), message("3", "Bob", "three")};
    writePacket(p);
    // two records into message texts: one question for both
    std::string ndx = testing::readFileBytes(packetDir_ / "001.NDX");
    // Each message here takes a header block and one text block, with headers at 2, 4 and 6, so
    // blocks 3 and 5 are texts. An index record is the block number in four bytes and one more
    // byte after it.
    for (const std::uint32_t block : {3u, 5u}) {
        const auto mbf = mbfFromBlock(block);
        ndx += std::string(mbf.begin(), mbf.end()) + "\x01";
    }
    testing::writeFileBytes(packetDir_ / "001.NDX", ndx);
    // The number in the question counts records, not files: both bad records are in 001.NDX.
    prompter_.expect(text::damagedIndexes(2), testing::ScriptedPrompter::Answer::Yes);

    const ConversionResult result = convert();
    ASSERT_TRUE(result.converted);
    EXPECT_TRUE(result.indexRebuilt);
    // The rebuilt index drops the two false records, so the count is that of the real messages.
    EXPECT_EQ(result.messages, 3u);
    EXPECT_EQ(ftiRecords().size(), 3u);
}

TEST_F(Conversion, EmptyUserNameMakesNothingPersonal)
{
    forge::Packet p = fixture::smallPacket();
    p.login = "";
    // Login and recipient are both empty and therefore equal, so a plain comparison would wrongly
    // count this message as personal.
    p.messages = {message("1", "", "no recipient")};
    writePacket(p);
    const ConversionResult result = convert();
    ASSERT_TRUE(result.converted);
    EXPECT_EQ(result.personalCount, 0u);
    EXPECT_EQ(bluewave::readMix(packetFile(".Mix")).at(0).personal(), 0);
}

TEST_F(Conversion, AreasFollowConferenceNumbersNotDirectoryOrder)
{
    forge::Packet p = fixture::smallPacket();
    // The areas are given as 10, 2, 1. Sorted as text they would come out as 1, 10, 2, so the
    // expected 1, 2, 10 also proves that the numbers are compared by value.
    p.areas = {{"10", "", "Ten", forge::kAreaScan, 0}, {"2", "", "Two", forge::kAreaScan, 0},
               {"1", "", "One", forge::kAreaScan, 0}};
    p.messages = {message("10", "All", "in ten"), message("2", "All", "in two"), message("1", "All", "in one")};
    writePacket(p);
    ASSERT_TRUE(convert().converted);
    EXPECT_EQ(mixAreas(), (std::vector<std::string>{"1", "2", "10"}));
    const auto fti = ftiRecords();
    ASSERT_EQ(fti.size(), 3u);
    EXPECT_EQ(fti[0].subject(), "in one");
    EXPECT_EQ(fti[2].subject(), "in ten");
}

TEST_F(Conversion, PacketWithoutIndexFilesIsIndexedFirst)
{
    forge::Packet p = fixture::smallPacket();
    p.messages = {message("1", "All", "a"), message("7", "John Doe", "b"), message("1", "All", "c"),
                  message("12", "All", "d")};
    writePacket(p);
    ASSERT_TRUE(convert().converted);
    // Both files are read now because the second convert() writes to the same names. Their bytes
    // are the reference for the run without index files.
    const std::string fti = testing::readFileBytes(packetFile(".Fti"));
    const std::string mix = testing::readFileBytes(packetFile(".Mix"));

    removeIndexFiles();
    const ConversionResult result = convert();
    ASSERT_TRUE(result.converted);
    EXPECT_TRUE(result.indexRebuilt);
    EXPECT_TRUE(platform::fileExists(packetDir_ / "007.NDX"));
    EXPECT_EQ(testing::readFileBytes(packetFile(".Fti")), fti);
    EXPECT_EQ(testing::readFileBytes(packetFile(".Mix")), mix);
    EXPECT_EQ(progress_.upper.front(), text::RebuildingIndices);
    EXPECT_EQ(progress_.upper.back(), text::ConvertingQwk);
}

TEST_F(Conversion, NoMessagesAtAllLeaveOneZeroMixRecord)
{
    writePacket(fixture::smallPacket());
    // Without messages the packet has no index file for area 1, which is the state this test is
    // about.
    ASSERT_FALSE(platform::fileExists(packetDir_ / "001.NDX"));
    const ConversionResult result = convert();
    ASSERT_TRUE(result.converted);
    EXPECT_EQ(result.messages, 0u);
    // An empty packet still gets one .Mix record of 14 zero bytes, while the .Fti file exists with
    // no bytes at all.
    EXPECT_EQ(testing::readFileBytes(packetFile(".Mix")), std::string(14, '\0'));
    EXPECT_EQ(platform::fileSize(packetFile(".Fti")), 0u);
    EXPECT_EQ(readAreaList(packetFile(ext::Al0)).size(), 1u); // Replies only
}

// The BBS id becomes part of file and directory names, so an id that is empty or could lead out of
// the directory is refused. The user is told once, and no reply directory may be left behind.
TEST_F(Conversion, RefusesWhatCannotNameTheFiles)
{
    struct Case {
        const char* name;
        const char* control; // nullptr: no CONTROL.DAT
        std::string_view told;
    } cases[] = {
        {"no CONTROL.DAT", nullptr, text::CantFindControlDat},
        {"BBS id with a separator", "Board\r\n\r\n\r\nSysop\r\n0,AB/CD\r\n", text::BadBbsId},
        {"BBS id dot dot", "Board\r\n\r\n\r\nSysop\r\n0,..\r\n", text::BadBbsId},
        {"no comma", "Board\r\n\r\n\r\nSysop\r\n12345\r\n", text::BadBbsId},
        {"one line without line end", "Board", text::BadBbsId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that is not there is no error for fs::remove, so the first round needs
        // no CONTROL.DAT to exist.
        fs::remove(packetDir_ / "CONTROL.DAT");
        if (c.control)
            scratch_.write("packet/CONTROL.DAT", c.control);
        // The prompter keeps what it has shown, and texts of an earlier case would break the
        // comparison with a single message.
        prompter_.clearShown();
        EXPECT_FALSE(convert().converted);
        EXPECT_EQ(prompter_.texts(), std::vector<std::string>{std::string(c.told)});
        EXPECT_TRUE(platform::findEntries(tempRoot_, "*.*", platform::EntryKind::Directory).empty());
    }
}

TEST_F(Conversion, ReplyDirectoryThatCannotBeMadeIsReported)
{
    forge::Packet p = fixture::smallPacket();
    writePacket(p);
    // A plain file already holds the name of the reply directory, so the directory cannot be
    // created.
    scratch_.write("temp/TESTQWK.rpy", "a file in the way");
    EXPECT_FALSE(convert().converted);
    EXPECT_EQ(prompter_.texts(), std::vector<std::string>{std::string(packets::text::CannotCreateTempDirectory)});
}

TEST_F(Conversion, RandomPacketOfTwentyThousandMessages)
{
    forge::RandomOptions options;
    options.kind = forge::Kind::Qwk;
    options.count = 20000;
    forge::writeRandomUnpacked(options, packetDir_);

    // Its speed is measured in bench/ (qwk_conversion), not here.
    const ConversionResult result = convertQwkPacket({packetDir_, store_, prompter_, yield_, progress_});
    ASSERT_TRUE(result.converted);

    EXPECT_EQ(result.messages, 20000u);
    const fs::path fti = bluewave::packetFile(packetDir_, "RANDQWK", ".Fti");
    // One .Fti record of 186 bytes for each message gives 3720000 bytes.
    EXPECT_EQ(platform::fileSize(fti), 20000u * 186);
    // The sums run over the .Mix records of the areas and must match both the number of messages
    // and the personal count in the result.
    std::uint64_t total = 0, personal = 0;
    for (const auto& m : bluewave::readMix(bluewave::packetFile(packetDir_, "RANDQWK", ".Mix"))) {
        total += m.total();
        personal += m.personal();
    }
    EXPECT_EQ(total, 20000u);
    EXPECT_EQ(personal, result.personalCount);
    // PERSONAL.NDX holds exactly the messages to the reader in a forge packet
    EXPECT_EQ(personal * 5, platform::fileSize(packetDir_ / "PERSONAL.NDX"));
    // The two comparisons above would also hold if both sides were zero, so at least one personal
    // message is required.
    EXPECT_GT(personal, 0u);
    EXPECT_EQ(mixAreas("RANDQWK"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

} // namespace
} // namespace tarvelo::qwk
