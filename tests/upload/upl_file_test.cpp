/*
 * Pins down the .UPL file at two levels: the byte layout of its header and reply records, and the
 * functions that create, append to, read and rewrite the file. The layout is a 256-byte header
 * followed by 320-byte records, numbered from 1. Each file test starts with ensureUplFile or a
 * handmade file, because appending needs a complete header to be there already. The last test
 * covers the step from a record to its text file, which accepts only names that stay in the reply
 * directory.
 */
#include "upload/upl_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "upload/upi_net.h"
#include "upload_fixture.h"

namespace tarvelo::upload {
namespace {

namespace fs = std::filesystem;
using fixture::bytesAt;
using fixture::u16At;

TEST(UplHeader, HasTheExactBytesOfTheFormat)
{
    const UplHeader h = makeUplHeader(fixture::sampleInf());
    const std::string b(io::bytesOf(h));
    // The length is passed because the literal holds zero bytes; a plain string would end at the
    // first one and leave the padding unchecked.
    EXPECT_EQ(bytesAt(b, 0, 10), std::string("       0\0\0", 10));
    EXPECT_EQ(bytesAt(b, 10, 20), std::string("\x27\x24\x28\x26") + std::string(16, '\0'));
    EXPECT_EQ(b[30], 1);
    EXPECT_EQ(b[31], 20);
    EXPECT_EQ(bytesAt(b, 32, 8), std::string("Tarvelo\0", 8));
    // The header states its own length and that of a record, the same 256 and 320 that the file
    // size checks below count with.
    EXPECT_EQ(u16At(b, 112), 256u);
    EXPECT_EQ(u16At(b, 114), 320u);
    EXPECT_EQ(h.loginName(), "John Doe");
    EXPECT_EQ(h.aliasName(), "Johnny");
    EXPECT_EQ(bytesAt(b, 204, 16), std::string("Tarvelo") + std::string(9, '\0'));
    EXPECT_EQ(bytesAt(b, 220, 36), std::string(36, '\0'));
}

TEST(UplRecord, FieldsSitAtTheirOffsets)
{
    UplRecord r;
    // All 36 bytes are used with no room for a zero byte, so from() has to stop at the field's
    // width or it would run on into Bob.
    r.setFrom(std::string(36, 'F')); // the header form lets a name fill the field
    r.setTo("Bob");
    r.setDestZone(1);
    r.setDestNet(2);
    r.setDestNode(3);
    r.setDestPoint(4);
    r.setMsgAttr(msg_attr::kNetmail | msg_attr::kPrivate);
    r.setNetAttr(net_attr::kLocal | net_attr::kCrash);
    r.setDate(0x11223344);
    // 70000 is 0x11170, too large for 16 bits, so the bytes 70 11 01 00 show both the full width
    // and the low byte coming first.
    r.setReplyTo(70000);
    r.setFileName("12.001");
    r.setEchoTag("NETMAIL");
    r.setAreaFlags(0x0010);
    const std::string b(io::bytesOf(r));
    EXPECT_EQ(r.from(), std::string(36, 'F'));
    EXPECT_EQ(bytesAt(b, 36, 4), std::string("Bob\0", 4));
    EXPECT_EQ(u16At(b, 144), 1u);
    EXPECT_EQ(u16At(b, 150), 4u);
    EXPECT_EQ(u16At(b, 152), 0x0012u);
    EXPECT_EQ(u16At(b, 154), 0x0102u);
    EXPECT_EQ(bytesAt(b, 156, 4), "\x44\x33\x22\x11");
    EXPECT_EQ(bytesAt(b, 160, 4), std::string("\x70\x11\x01\x00", 4));
    EXPECT_EQ(bytesAt(b, 164, 7), std::string("12.001\0", 7));
    EXPECT_EQ(bytesAt(b, 177, 8), std::string("NETMAIL\0", 8));
    EXPECT_EQ(u16At(b, 198), 0x0010u);
    // Nothing was set past offset 200; the rest up to byte 320 must be zero rather than stray
    // memory.
    EXPECT_EQ(bytesAt(b, 200, 120), std::string(120, '\0'));
}

TEST(UplFile, HeaderIsWrittenOnceByWhoeverComesFirst)
{
    testing::TempDir dir;
    bluewave::InfHeader other = fixture::sampleInf();
    other.setLoginName("Someone Else");
    ASSERT_TRUE(ensureUplFile(dir.path(), "TESTBW", fixture::sampleInf()));
    // Finding a file already there counts as success, and the second user's name must not replace
    // the first.
    ASSERT_TRUE(ensureUplFile(dir.path(), "TESTBW", other));
    EXPECT_EQ(readUplHeader(dir / "TESTBW.Upl")->loginName(), "John Doe");

    // a peer's lower-case file counts as the .UPL
    testing::TempDir peer;
    peer.write("testbw.upl", std::string(256, '\0'));
    ASSERT_TRUE(ensureUplFile(peer.path(), "TESTBW", fixture::sampleInf()));
    // On a file system that tells case apart, a lookup by exact name would have added a second
    // file, TESTBW.Upl.
    EXPECT_EQ(fixture::entriesOf(peer.path()), std::vector<std::string>{"testbw.upl"});
}

TEST(UplFile, RecordsAreAppendedReadByNumberAndRewrittenInPlace)
{
    testing::TempDir dir;
    ASSERT_TRUE(ensureUplFile(dir.path(), "TESTBW", fixture::sampleInf()));
    const fs::path upl = dir / "TESTBW.Upl";
    for (const char* name : {"1.001", "1.002", "1.003"}) {
        UplRecord r;
        r.setFileName(name);
        ASSERT_TRUE(appendReply(upl, r).has_value());
    }
    EXPECT_EQ(storedReplyCount(upl), 3u);
    // record n sits at 320 x n - 64
    const std::string bytes = testing::readFileBytes(upl);
    // For record 2 this is 640 - 64 = 576, which is the 256-byte header plus one record of 320.
    EXPECT_EQ(bytesAt(bytes, 320 * 2 - 64 + UplRecord::kFileName, 5), "1.002");
    EXPECT_EQ(readReply(upl, 2)->fileName(), "1.002");

    // A rewrite replaces the whole record, so the file name has to be set again along with the new
    // subject.
    UplRecord changed;
    changed.setFileName("1.002");
    changed.setSubject("Edited");
    ASSERT_TRUE(rewriteReply(upl, 2, changed));
    EXPECT_EQ(readReply(upl, 2)->subject(), "Edited");
    EXPECT_EQ(readReply(upl, 3)->fileName(), "1.003");
    EXPECT_EQ(storedReplyCount(upl), 3u);

    // Number 0 would lie 64 bytes before the file's start, and 4 exactly at its end, where a
    // rewrite must fail instead of adding a record.
    EXPECT_FALSE(readReply(upl, 0));
    EXPECT_FALSE(readReply(upl, 4));
    EXPECT_FALSE(rewriteReply(upl, 4, changed));
}

TEST(UplFile, ShortTailIsIgnoredAndOverwrittenByTheNextAppend)
{
    testing::TempDir dir;
    ASSERT_TRUE(ensureUplFile(dir.path(), "TESTBW", fixture::sampleInf()));
    const fs::path upl = dir / "TESTBW.Upl";
    UplRecord r;
    r.setFileName("1.001");
    ASSERT_TRUE(appendReply(upl, r));
    // The file is now 256 + 320 + 100 bytes. The incomplete tail is no record, so the next append
    // starts at 576 and covers it, ending at 896.
    testing::writeFileBytes(upl, testing::readFileBytes(upl) + std::string(100, 'x'));
    EXPECT_EQ(readReplies(upl).size(), 1u);

    r.setFileName("1.002");
    EXPECT_EQ(appendReply(upl, r), 2u);
    EXPECT_EQ(fs::file_size(upl), 256u + 2 * 320u);
    EXPECT_EQ(readReply(upl, 2)->fileName(), "1.002");
}

TEST(UplFile, AppendNeedsAWholeHeader)
{
    testing::TempDir dir;
    EXPECT_FALSE(appendReply(dir / "NONE.Upl", UplRecord{}));
    // 100 bytes cannot hold the 256-byte header, so there is no valid place for record 1.
    dir.write("SHORT.Upl", std::string(100, '\0'));
    EXPECT_FALSE(appendReply(dir / "SHORT.Upl", UplRecord{}));
}

TEST(ReplyText, OnlyPlainNamesInsideTheReplyDirectoryAreFound)
{
    testing::TempDir dir;
    const fs::path replyDir = dir.makeDir("TESTBW.rpy");
    // This file really exists, so ../x is refused for its form and not because nothing was found.
    dir.write("x", "outside");
    dir.write("TESTBW.rpy/12.001", "inside");
    // Joining an absolute path to a directory drops the directory, an empty name gives the
    // directory itself, and the backslash is refused even where it is an ordinary character.
    for (const char* bad : {"../x", "/etc/passwd", "", "..", "sub/x", "..\\x"}) {
        UplRecord r;
        r.setFileName(bad);
        EXPECT_FALSE(findReplyText(replyDir, r)) << bad;
    }
    UplRecord r;
    r.setFileName("12.001");
    EXPECT_EQ(findReplyText(replyDir, r), replyDir / "12.001");
}

} // namespace
} // namespace tarvelo::upload
