/*
 * Converts a .UPL reply list into .UPI and .NET files and compares the result byte by byte at
 * fixed offsets, so a field that moves or changes width fails at once. The fixture first writes
 * the .UPL and the reply texts to disk, writeUpiAndNet reads them from there, and its output is
 * loaded as plain byte strings. Echo replies are expected in the .UPI and netmail in the .NET.
 * Failures show up as a false result together with a message that the scripted prompter was told
 * to expect.
 */
#include "upload/upi_net.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "upload_fixture.h"

namespace tarvelo::upload {
namespace {

namespace fs = std::filesystem;
using fixture::bytesAt;
using fixture::u16At;

// A calendar time with its month counted from 1, and the exact text it must give.
struct DateCase {
    const char* name;
    int year, month, day, hour, minute, second;
    const char* text;
};

class FidoDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(FidoDate, IsBlankPaddedWithTwoYearDigits)
{
    const DateCase& c = GetParam();
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so the year 2000 arrives as 100 and has to
    // print as a blank and a 0.
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    EXPECT_EQ(fidoDateText(tm), c.text);
}

// Each text is 19 characters, since every number is padded to two places with a blank. With its
// final zero byte it exactly fills the 20-byte date field of the .NET record.
INSTANTIATE_TEST_SUITE_P(
    Dates, FidoDate,
    ::testing::Values(DateCase{"Nineties", 1995, 1, 5, 9, 5, 3, " 5 Jan 95   9: 5: 3"},
                      DateCase{"Year2000", 2000, 2, 29, 0, 0, 0, "29 Feb  0   0: 0: 0"},
                      // 126 years since 1900 would not fit the field
                      DateCase{"Year2026", 2026, 12, 16, 23, 59, 59, "16 Dec 26  23:59:59"}),
    [](const auto& info) { return std::string(info.param.name); });

class UpiAndNet : public ::testing::Test {
protected:
    // With the zone pinned to UTC, seconds made by utcSeconds for 9:05:03 come out as 9: 5: 3 on a
    // machine in any zone.
    fixture::ScopedEnv tz_{"TZ", "UTC0"};
    testing::TempDir dir_;
    testing::ScriptedPrompter prompter_;
};

TEST_F(UpiAndNet, OneEchoAndOneNetmailReplyGiveOneRecordEach)
{
    fixture::ReplyInput echo{.file = "12.001", .text = "hi\r\n", .msgAttr = msg_attr::kPrivate};
    fixture::ReplyInput net{.file = "3.001", .text = "net\r\n", .echoTag = "NETMAIL",
                           .msgAttr = msg_attr::kNetmail, .replyTo = 0x12345};
    const fs::path replyDir = fixture::makeReplyDir(dir_, {echo, net});
    // the netmail one saved at 9:05:03 on 5 January 1995
    const fs::path uplPath = replyDir / "TESTBW.Upl";
    // Record numbers start at 1 and follow the order given to makeReplyDir, so 2 is the netmail
    // reply.
    UplRecord netRecord = *readReply(uplPath, 2);
    netRecord.setDate(fixture::utcSeconds(1995, 1, 5, 9, 5, 3));
    netRecord.setDestZone(1);
    netRecord.setDestNet(100);
    netRecord.setDestNode(7);
    netRecord.setNetAttr(net_attr::kLocal | net_attr::kCrash);
    ASSERT_TRUE(rewriteReply(uplPath, 2, netRecord));
    const std::string uplBefore = testing::readFileBytes(uplPath);

    ASSERT_TRUE(writeUpiAndNet(replyDir, "TESTBW", fixture::sampleInf(), prompter_));
    EXPECT_TRUE(prompter_.shown().empty());
    // The .UPL is input only; the conversion must leave each of its bytes alone.
    EXPECT_EQ(testing::readFileBytes(uplPath), uplBefore);

    const std::string upi = testing::readFileBytes(replyDir / "TESTBW.Upi");
    // One header of 55 bytes and one record of 184: the netmail reply must not be counted here.
    ASSERT_EQ(upi.size(), 55u + 184u);
    EXPECT_EQ(bytesAt(upi, 0, 9), std::string("       0\0", 9));
    EXPECT_EQ(bytesAt(upi, 9, 13), std::string("\x27\x24\x28\x26") + std::string(9, '\0'));
    EXPECT_EQ(bytesAt(upi, 22, 33), std::string(33, '\0'));
    const std::string rec = upi.substr(55);
    EXPECT_EQ(bytesAt(rec, 36, 10), std::string("Bob Smith\0", 10));
    EXPECT_EQ(bytesAt(rec, 148, 7), std::string("12.001\0", 7));
    EXPECT_EQ(bytesAt(rec, 161, 6), std::string("LOCAL\0", 6));
    // The echo's only message attribute is kPrivate, which has another value in the .UPL, so flags
    // are translated rather than copied.
    EXPECT_EQ(static_cast<unsigned char>(rec[182]), 0x40);
    EXPECT_EQ(rec[183], 0);

    const std::string netFile = testing::readFileBytes(replyDir / "TESTBW.Net");
    ASSERT_EQ(netFile.size(), 232u);
    EXPECT_EQ(bytesAt(netFile, 144, 20), std::string(" 5 Jan 95   9: 5: 3\0", 20));
    EXPECT_EQ(u16At(netFile, 164), 0u);
    EXPECT_EQ(u16At(netFile, 166), 7u);   // destination node
    EXPECT_EQ(u16At(netFile, 168), 56u);  // origin node from the .INF
    EXPECT_EQ(u16At(netFile, 172), 234u); // origin net from the .INF
    EXPECT_EQ(u16At(netFile, 174), 100u);
    // The record has destination zone 1, yet these eight bytes must stay zero.
    EXPECT_EQ(bytesAt(netFile, 176, 8), std::string(8, '\0'));
    EXPECT_EQ(u16At(netFile, 184), 0x2345u); // low 16 bits of the reply-to
    EXPECT_EQ(u16At(netFile, 186), 0x0102u);
    EXPECT_EQ(bytesAt(netFile, 190, 6), std::string("3.001\0", 6));
    EXPECT_EQ(bytesAt(netFile, 203, 8), std::string("NETMAIL\0", 8));
    EXPECT_EQ(u16At(netFile, 224), 1u);
    // Skips the .UPL header and record 1 to reach the date at offset 156 of record 2; the same
    // four bytes must reappear here unconverted.
    EXPECT_EQ(bytesAt(netFile, 228, 4), bytesAt(uplBefore, 256 + 320 + 156, 4));
}

TEST_F(UpiAndNet, RebuildDropsAnOldNetAndRefusedRecords)
{
    const fs::path replyDir = fixture::makeReplyDir(
        dir_, {{.file = "1.001", .text = "a"}, {.file = "../x", .writeText = false}});
    // Exactly one .NET record long, so a leftover file would pass for a real one if the rebuild
    // did not remove it.
    dir_.write("TESTBW.rpy/TESTBW.Net", std::string(232, 'n'));

    ASSERT_TRUE(writeUpiAndNet(replyDir, "TESTBW", fixture::sampleInf(), prompter_));
    // Two replies went in, but the one named ../x is left out without failing the whole run.
    EXPECT_EQ(fs::file_size(replyDir / "TESTBW.Upi"), 55u + 184u);
    EXPECT_FALSE(fs::exists(replyDir / "TESTBW.Net"));
}

TEST_F(UpiAndNet, MissingUplOrUnwritableUpiIsReported)
{
    const fs::path empty = dir_.makeDir("EMPTY.rpy");
    prompter_.expect("Can't Find Reply File", platform::Answer::Ok);
    EXPECT_FALSE(writeUpiAndNet(empty, "EMPTY", fixture::sampleInf(), prompter_));
    EXPECT_FALSE(fs::exists(empty / "EMPTY.Upi"));
    prompter_.verify();

    const fs::path replyDir = fixture::makeReplyDir(dir_, {{.file = "1.001", .text = "a"}});
    // A directory under the file's name makes creation fail whatever rights the test user has.
    fs::create_directory(replyDir / "TESTBW.Upi");
    prompter_.expect("Can't Create UPI File", platform::Answer::Ok);
    EXPECT_FALSE(writeUpiAndNet(replyDir, "TESTBW", fixture::sampleInf(), prompter_));
    prompter_.verify();
}

} // namespace
} // namespace tarvelo::upload
