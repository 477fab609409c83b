/*
 * Tests turning a reply directory into a QWK .Msg file and reading such a file back. Text
 * conversion is checked alone through qwkText. For whole files the fixture builds a reply
 * directory, lets writeQwkReplies fill BBSID.Msg with a fixed clock, checks the first block and
 * the block size, and hands back what readQwkReplies finds. A field test therefore passes only if
 * writer and reader agree on the layout. The last test gives the reader hand-made bytes, since the
 * writer would not produce a cut or garbled file.
 */
#include "upload/qwk_replies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "upload_fixture.h"

namespace tarvelo::upload {
namespace {

namespace fs = std::filesystem;
using fixture::ReplyInput;

// Joined to its neighbours with +, because a hex escape inside a literal runs on through any hex
// digits after it: "\xE3" followed directly by b would be read as one longer escape.
const std::string E3(1, '\xE3');

// 16 December 2026, 23:59, whatever the machine's zone.
std::tm december2026(std::int64_t)
{
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 126 is 2026 and 11 is December.
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 16;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    return tm;
}

struct TextCase {
    const char* name;
    std::string file;
    std::string qwk;
};

class QwkText : public ::testing::TestWithParam<TextCase> {};

TEST_P(QwkText, EndsEveryLineAndPieceWithE3)
{
    EXPECT_EQ(qwkText(GetParam().file), GetParam().qwk);
}

// Both CRLF and a bare LF end a line, while a CR elsewhere is kept as text. A piece holds at most
// 99 characters before its E3, so 150 characters become 99 and 51. Empty input gives no E3 at all,
// although a last line without an end does get one.
INSTANTIATE_TEST_SUITE_P(
    Texts, QwkText,
    ::testing::Values(
        TextCase{"CrLfLines", "one\r\ntwo\r\n", "one" + E3 + "two" + E3},
        TextCase{"LastLineWithoutEnd", "one\r\ntwo", "one" + E3 + "two" + E3},
        TextCase{"EmptyLinesKept", "a\r\n\r\nb\n", "a" + E3 + E3 + "b" + E3},
        TextCase{"LongLineInPieces", std::string(150, 'x') + "\r\n",
                 std::string(99, 'x') + E3 + std::string(51, 'x') + E3},
        // a line of exactly one piece gets no empty line after it
        TextCase{"ExactPiece", std::string(99, 'y') + "\r\nz", std::string(99, 'y') + E3 + "z" + E3},
        TextCase{"LoneCrStays", "a\rb\r\n", "a\rb" + E3},
        TextCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class QwkReplies : public ::testing::Test {
protected:
    // A failed read comes back as an empty list, so callers must assert the message count before
    // they index into the result.
    std::vector<QwkMessage> write(const std::vector<ReplyInput>& replies)
    {
        replyDir_ = fixture::makeReplyDir(dir_, replies, "BBSID");
        EXPECT_TRUE(writeQwkReplies(replyDir_, "BBSID", prompter_, december2026));
        const std::string msg = testing::readFileBytes(replyDir_ / "BBSID.Msg");
        // Block 0 holds only the packet id, filled with blanks: 5 characters and 123 blanks make
        // 128. The messages start after it.
        EXPECT_EQ(msg.substr(0, 128), "BBSID" + std::string(123, ' '));
        EXPECT_EQ(msg.size() % 128, 0u);
        return readQwkReplies(replyDir_ / "BBSID.Msg").value_or(std::vector<QwkMessage>{});
    }

    testing::TempDir dir_;
    fs::path replyDir_;
    testing::ScriptedPrompter prompter_;
};

// The recipient is stored in capitals while the subject keeps its case. Text fields are filled
// with blanks to their full width, as in 9 characters of BOB SMITH and 16 blanks for a field of
// 25.
TEST_F(QwkReplies, HeaderCarriesEveryField)
{
    const auto messages = write({{.file = "7.001", .text = "Hi\r\n", .to = "bob smith",
                                  .subject = "Re: mixed Case", .echoTag = "7",
                                  .msgAttr = msg_attr::kPrivate, .replyTo = 70000}});
    ASSERT_EQ(messages.size(), 1u);
    const QwkHeader& h = messages[0].header;
    EXPECT_EQ(h.field(0, 1), "*");
    EXPECT_EQ(h.field(1, 7), "7      ");
    EXPECT_EQ(h.field(8, 8), "12-16-26");
    EXPECT_EQ(h.field(16, 5), "23:59");
    EXPECT_EQ(h.field(21, 25), "BOB SMITH" + std::string(16, ' '));
    EXPECT_EQ(h.field(46, 25), "JOHN DOE" + std::string(17, ' '));
    EXPECT_EQ(h.field(71, 25), "Re: mixed Case" + std::string(11, ' '));
    EXPECT_EQ(h.field(96, 12), std::string(12, ' '));
    EXPECT_EQ(h.field(108, 8), "70000   "); // the whole number, past 65535
    // The count includes the header's own block: one header block and one text block make 2.
    EXPECT_EQ(h.field(116, 6), "2     ");
    EXPECT_EQ(h.active(), 0xE1);
    // The conference number comes from the reply's echo tag, here the text "7".
    EXPECT_EQ(h.conference(), 7u);
    EXPECT_EQ(h.logicalNumber(), 1u);
    EXPECT_EQ(h.field(127, 1), " ");
    // Two letters and one E3 take 3 bytes, so 125 blanks fill the text block.
    EXPECT_EQ(messages[0].text, "Hi" + E3 + std::string(125, ' '));
}

TEST_F(QwkReplies, PublicActiveReplyWithoutReference)
{
    const auto messages = write({{.file = "7.001", .text = "x", .echoTag = "7"}});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].header.field(0, 1), " ");
    // A reply that refers to no message leaves this field blank; it does not hold a zero.
    EXPECT_EQ(messages[0].header.field(108, 8), std::string(8, ' '));

    const auto inactive = write({{.file = "7.002", .text = "x", .echoTag = "7",
                                  .msgAttr = msg_attr::kInactive}});
    ASSERT_EQ(inactive.size(), 1u);
    EXPECT_EQ(inactive[0].header.active(), 0xE2);
}

// The block count includes the header, so the stored text is (blocks - 1) * 128 bytes long.
struct BlockCase {
    const char* name;
    std::size_t textLength; // after line-end conversion
    std::uint32_t blocks;
    std::size_t trailingBlanks;
};

// QwkReplies is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class QwkBlocks : public QwkReplies, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(QwkBlocks, TextIsPaddedToWholeBlocks)
{
    // short lines, so no line is cut into pieces: each costs its length + 1
    std::string file;
    std::size_t qwkLength = 0;
    // Each pass adds a line of up to 9 letters and counts one more byte for its E3. For 128 that
    // is twelve lines costing 10, then one of 7 letters costing 8. The loop condition leaves at
    // least one byte to fill, so the subtraction cannot wrap below zero.
    while (qwkLength < GetParam().textLength) {
        const std::size_t line = std::min<std::size_t>(9, GetParam().textLength - qwkLength - 1);
        file += std::string(line, 'a') + "\r\n";
        qwkLength += line + 1;
    }
    const auto messages = write({{.file = "1.001", .text = file, .echoTag = "1"}});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(blockCountOf(messages[0].header), GetParam().blocks);
    const std::string& stored = messages[0].text;
    ASSERT_EQ(stored.size(), (GetParam().blocks - 1) * 128u);
    EXPECT_EQ(stored.substr(0, GetParam().textLength), qwkText(file));
    EXPECT_EQ(stored.substr(GetParam().textLength), std::string(GetParam().trailingBlanks, ' '));
}

// Text that ends exactly on a block boundary still gets a further block of blanks: 128 bytes take
// two text blocks, and empty text takes one. With 100 bytes the 28 blanks fit in the same block.
INSTANTIATE_TEST_SUITE_P(Lengths, QwkBlocks,
                         ::testing::Values(BlockCase{"Hundred", 100, 2, 28},
                                           BlockCase{"ExactBlock", 128, 3, 128},
                                           BlockCase{"Empty", 0, 2, 128}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QwkReplies, RepliesWithoutTheirTextUseNoNumber)
{
    // The file really exists one level above the reply directory, so following the "../outside"
    // name would succeed and give a third message.
    dir_.write("outside", "must not be read");
    const auto messages = write({{.file = "1.001", .writeText = false, .echoTag = "1"},
                                 {.file = "../outside", .writeText = false, .echoTag = "1"},
                                 {.file = "1.003", .text = "kept", .echoTag = "1"},
                                 {.file = "2.001", .text = "second", .echoTag = "2"}});
    ASSERT_EQ(messages.size(), 2u);
    // Numbers count the messages written, not the reply records: the third record gets number 1
    // because the two before it are skipped.
    EXPECT_EQ(messages[0].header.logicalNumber(), 1u);
    EXPECT_EQ(messages[0].text.substr(0, 4), "kept");
    EXPECT_EQ(messages[1].header.logicalNumber(), 2u);
    EXPECT_EQ(messages[1].header.conference(), 2u);
}

// Both failures return false after telling the user. Without any replies the .Msg is still left
// behind, holding just its id block.
TEST_F(QwkReplies, FailuresAreReported)
{
    const fs::path empty = dir_.makeDir("EMPTY.rpy");
    prompter_.expect("Can't Find Reply File", platform::Answer::Ok);
    EXPECT_FALSE(writeQwkReplies(empty, "EMPTY", prompter_, december2026));
    prompter_.verify();
    EXPECT_EQ(testing::readFileBytes(empty / "EMPTY.Msg"), "EMPTY" + std::string(123, ' '));

    const fs::path replyDir = fixture::makeReplyDir(dir_, {{.file = "1.001", .text = "a"}}, "BBS");
    // A directory under the target's name makes creating the file fail whatever rights the user
    // has.
    fs::create_directory(replyDir / "BBS.Msg");
    prompter_.expect("Can't Create MSG File", platform::Answer::Ok);
    EXPECT_FALSE(writeQwkReplies(replyDir, "BBS", prompter_, december2026));
    prompter_.verify();
}

TEST(QwkReader, StopsAtGarbageAndAtTheEndOfTheFile)
{
    testing::TempDir dir;
    QwkHeader h = QwkHeader::blank();
    // A count of 9 means the header and 8 text blocks. The reader must take the single block
    // present instead of rejecting the message or running past the end.
    h.setField(QwkHeader::kBlockCount, QwkHeader::kBlockCountWidth, "9");
    const std::string block0(128, ' ');
    // claims 8 text blocks, holds one
    dir.write("CUT.MSG", block0 + std::string(io::bytesOf(h)) + std::string(128, 't'));
    const auto cut = readQwkReplies(dir / "CUT.MSG");
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->size(), 1u);
    EXPECT_EQ((*cut)[0].text.size(), 128u);

    dir.write("JUNK.MSG", block0 + std::string(128, 'j'));
    // A header that makes no sense ends the reading but is not an error: the result is present and
    // empty. Only the file that does not exist gives no result.
    EXPECT_TRUE(readQwkReplies(dir / "JUNK.MSG")->empty());
    EXPECT_FALSE(readQwkReplies(dir / "NONE.MSG"));
}

} // namespace
} // namespace tarvelo::upload
