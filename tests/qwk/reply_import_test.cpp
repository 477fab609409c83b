/*
 * Turns QWK replies back into .UPL records and text files and checks each step, first on a reply
 * file alone and then within a whole conversion. The ReplyFile tests build the bytes with
 * qwkReplyFile, or take them from writeQwkReplies, import them into the reply directory and read
 * the result back from disk. The TakeOver cases zip such a file into a reply packet and let
 * convert decide, by setting, answer and state of the reply directory, whether it is imported,
 * deleted or left alone.
 */
#include "qwk/reply_import.h"

#include <gtest/gtest.h>

#include <tuple>

#include <optional>
#include <sys/stat.h>

#include "platform/process.h"
#include "qwk/area_lists.h"
#include "qwk_fixture.h"
#include "upload/file_io.h"
#include "upload/qwk_replies.h"
#include "upload/upl_file.h"

namespace tarvelo::qwk {
namespace {

namespace fs = std::filesystem;

// The defaults make a complete reply to conference 3, so a test sets just the fields it is about.
// In the text, 0xE3 is the QWK line end.
struct Reply {
    char status = ' ';
    std::string conference = "3";
    std::string date = "03-17-26";
    std::string time = "21:05";
    std::string to = "SAM SYSOP";
    std::string from = "JOHN DOE";
    std::string subject = "Re: Hello";
    std::string reference;
    unsigned char active = 0xE1;
    std::string text = "Hello\xE3";
    std::optional<std::string> blocks; // default: what the text needs
};

std::string field(std::string s, std::size_t width)
{
    // resize cuts as well as pads, so a value that is too long cannot shift the fields after it.
    s.resize(width, ' ');
    return s;
}

// A reply as a QWK reply file holds it: header block and blank-padded text.
std::string qwkReply(const Reply& r)
{
    // The text always ends in at least one blank: 6 characters take one block, but exactly 128
    // take two. The count in the header includes the header block, so the default reply says 2.
    const std::size_t textBlocks = r.text.size() / 128 + 1;
    std::string h(1, r.status);
    // The widths add up to 122 with the status; the active byte and the five bytes after it
    // complete the 128.
    h += field(r.conference, 7) + field(r.date, 8) + field(r.time, 5) + field(r.to, 25) + field(r.from, 25) +
         field(r.subject, 25) + field("", 12) + field(r.reference, 8) +
         field(r.blocks.value_or(std::to_string(textBlocks + 1)), 6);
    h += static_cast<char>(r.active);
    // The length is given because the literal contains zero bytes, at which a plain conversion
    // would stop. These bytes name conference 3 in each reply, whatever the text field says, so a
    // reply imported under 12 shows that the text field decides.
    h += std::string("\x03\x00\x01\x00 ", 5);
    return h + field(r.text, textBlocks * 128);
}

std::string qwkReplyFile(std::initializer_list<Reply> replies)
{
    // A reply file begins with a block holding the board's id, so the first reply header is at
    // byte 128.
    std::string out = field("TESTQWK", 128);
    for (const Reply& r : replies)
        out += qwkReply(r);
    return out;
}

// The dates in a reply carry no time zone and are read as local time. Breaking the stored seconds
// down the same way lets the tests pass in any zone.
std::tm localOf(std::uint32_t seconds)
{
    const std::time_t t = seconds;
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

class ReplyFile : public fixture::QwkTest {
protected:
    // The same place as tempRoot_ / "TESTQWK.rpy", the reply directory a conversion uses for this
    // packet.
    fs::path replyDir_ = scratch_.makeDir("temp/TESTQWK.rpy");
    bluewave::InfHeader inf_ = [] {
        bluewave::InfHeader h;
        h.setLoginName("John Doe");
        h.setAliasName("Johnny");
        return h;
    }();

    // Puts the bytes into the reply directory under the packet's id and returns how many replies
    // were taken over, which can be fewer than the file holds.
    std::size_t import(const std::string& bytes)
    {
        return importQwkReplyFile(scratch_.write("temp/TESTQWK.rpy/TESTQWK.MSG", bytes), replyDir_, "TESTQWK",
                                  inf_);
    }
    // Read from the .UPL on disk, so the tests see what was really stored.
    std::vector<upload::UplRecord> replies() const
    {
        return upload::readReplies(upload::replyDirFile(replyDir_, "TESTQWK", upload::ext::Upl));
    }
};

TEST_F(ReplyFile, TwoRepliesToConferenceThreeBecomeRecordsAndTextFiles)
{
    Reply first;
    first.status = '*';
    // The blank must not get into the file name or the echo tag; both are expected with a bare 3.
    first.conference = " 3"; // as peer readers write it
    first.reference = "123456";
    first.text = "Line one\xE3Line two\xE3";
    Reply second;
    // A two-digit year of 99 has to become 1999, while the 26 of the first reply becomes 2026.
    second.date = "12-31-99";
    second.time = "23:59";
    second.subject = "A subject of exactly 24!";
    second.active = 0xE2;
    // 201 characters span two text blocks. The 55 blanks that fill up the second must not appear
    // in the text file.
    second.text = std::string(200, 'x') + "\xE3";
    ASSERT_EQ(import(qwkReplyFile({first, second})), 2u);

    const auto upl = upload::io::readAll(upload::replyDirFile(replyDir_, "TESTQWK", upload::ext::Upl));
    ASSERT_TRUE(upl);
    // The .UPL begins with a header of 256 bytes made from the .Inf, ahead of the reply records.
    EXPECT_EQ(upl->substr(0, 256), upload::io::bytesOf(upload::makeUplHeader(inf_)));

    const auto records = replies();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].from(), "JOHN DOE");
    EXPECT_EQ(records[0].to(), "SAM SYSOP");
    EXPECT_EQ(records[0].subject(), "Re: Hello");
    EXPECT_EQ(records[0].msgAttr(), upload::msg_attr::kPrivate);
    EXPECT_EQ(records[0].replyTo(), 123456u);
    // A text file is named with a running number and the conference, so the second reply to
    // conference 3 is 2.3.
    EXPECT_EQ(records[0].fileName(), "1.3");
    EXPECT_EQ(records[0].echoTag(), "3");
    EXPECT_EQ(records[0].netAttr(), 0);
    const std::tm d1 = localOf(records[0].date());
    EXPECT_EQ(d1.tm_year + 1900, 2026);
    EXPECT_EQ(d1.tm_mon + 1, 3);
    EXPECT_EQ(d1.tm_mday, 17);
    EXPECT_EQ(d1.tm_hour, 21);
    EXPECT_EQ(d1.tm_min, 5);
    EXPECT_EQ(testing::readFileBytes(replyDir_ / "1.3"), "Line one\r\nLine two\r\n");

    EXPECT_EQ(records[1].msgAttr(), upload::msg_attr::kInactive);
    EXPECT_EQ(records[1].subject(), "A subject of exactly 24!");
    EXPECT_EQ(records[1].replyTo(), 0u);
    EXPECT_EQ(records[1].fileName(), "2.3");
    EXPECT_EQ(localOf(records[1].date()).tm_year + 1900, 1999);
    EXPECT_EQ(testing::readFileBytes(replyDir_ / "2.3"), std::string(200, 'x') + "\r\n");
}

TEST_F(ReplyFile, LongFieldsTravelInQwkeLinesAndComeBack)
{
    const std::string subject = "Re: Lobster bake Saturday at the harbour, bring plates please"; // 60
    const std::string to = "Bartholomew Longname-Smythe";                                    // 27
    // A directory apart from replyDir_, so the files written here do not take the names the import
    // will want.
    const fs::path writeDir = scratch_.makeDir("written");
    const fs::path upl = upload::replyDirFile(writeDir, "TESTQWK", upload::ext::Upl);
    // The header has to be there before appendReply adds records behind it.
    ASSERT_TRUE(upload::io::writeAll(upl, upload::io::bytesOf(upload::makeUplHeader(inf_))));
    for (const auto& [name, recordTo, recordSubject] :
         {std::tuple<std::string, std::string, std::string>{"1.3", to, subject}, {"2.3", "Sam", "Short"}}) {
        upload::UplRecord r;
        r.setFrom("John Doe");
        r.setTo(recordTo);
        r.setSubject(recordSubject);
        r.setEchoTag("3");
        r.setFileName(name);
        ASSERT_TRUE(upload::appendReply(upl, r));
        testing::writeFileBytes(writeDir / name, "Count me in.\r\n");
    }
    ASSERT_TRUE(upload::writeQwkReplies(writeDir, "TESTQWK", prompter_));
    const std::string msg = testing::readFileBytes(upload::replyDirFile(writeDir, "TESTQWK", upload::ext::Msg));
    // the header keeps 25 characters; the text begins with the lines
    EXPECT_EQ(msg.substr(128 + 71, 25), subject.substr(0, 25));
    const std::string lines = "To: BARTHOLOMEW LONGNAME-SMYTHE\xE3Subject: " + subject + "\xE3\xE3";
    // The text starts at 256, after the packet block and the reply header. The addressee is
    // written in capitals while the subject keeps its case, and an empty line parts both from the
    // message.
    EXPECT_EQ(msg.substr(256, lines.size()), lines);

    ASSERT_EQ(import(msg), 2u);
    const auto records = replies();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].subject(), subject);
    EXPECT_EQ(records[0].to(), "BARTHOLOMEW LONGNAME-SMYTHE");
    // The lines have gone back into the record, so the text must not contain them any more. The
    // second reply fitted its header and comes through the same way.
    EXPECT_EQ(testing::readFileBytes(replyDir_ / records[0].fileName()), "Count me in.\r\n");
    EXPECT_EQ(records[1].subject(), "Short");
    EXPECT_EQ(testing::readFileBytes(replyDir_ / records[1].fileName()), "Count me in.\r\n");
}

TEST_F(ReplyFile, TakenNamesAreSkippedAndBadRepliesLeftOut)
{
    // Occupies the first name for conference 3, so that numbering has to start at 2 and this
    // content has to stay.
    scratch_.write("temp/TESTQWK.rpy/1.3", "someone else's");
    Reply escaping;
    escaping.conference = "../x";
    Reply other;
    other.conference = "12";
    Reply cut;
    cut.text = "only this much arrived";
    // Claims 39 text blocks, 4992 bytes, where one is present. The reply is kept with what there
    // is, and with no line end, because its text has none.
    cut.blocks = "40";
    ASSERT_EQ(import(qwkReplyFile({Reply{}, escaping, other, cut})), 3u);

    const auto records = replies();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].fileName(), "2.3");
    // Each conference is numbered on its own: 12 starts at 1 although 2.3 has been used already.
    EXPECT_EQ(records[1].fileName(), "1.12");
    EXPECT_EQ(records[2].fileName(), "3.3");
    EXPECT_EQ(testing::readFileBytes(replyDir_ / "3.3"), "only this much arrived");
    EXPECT_EQ(testing::readFileBytes(replyDir_ / "1.3"), "someone else's");
    // The conference with a path in it was left out, and nothing was created beside the reply
    // directory.
    EXPECT_EQ(fixture::entriesIn(scratch_ / "temp"), std::vector<std::string>{"TESTQWK.rpy"});
}

TEST_F(ReplyFile, BlockCountOfZeroEndsTheFile)
{
    Reply broken;
    broken.blocks = "0";
    // A count of zero does not say where the next header is. Reading stops there, so the good
    // reply behind it is not imported either, while the one before it is kept.
    EXPECT_EQ(import(qwkReplyFile({Reply{}, broken, Reply{}})), 1u);
}

// The whole step inside a conversion, with the reply packet zipped by Info-ZIP.
struct TakeOverCase {
    const char* name;
    // The ReplyHandling setting: 0 opens the reply packet, 1 deletes it and 2 asks.
    int handling;
    std::optional<platform::Answer> answer; // the question is asked once when set
    // Whether a reply already lies in the reply directory before the conversion starts.
    bool replyDirInUse;
    ReplyImport outcome;
    std::size_t replies;
    bool packetKept;
};

class TakeOver : public fixture::QwkTest, public ::testing::WithParamInterface<TakeOverCase> {
protected:
    void SetUp() override
    {
        QwkTest::SetUp();
        ASSERT_TRUE(platform::findProgram("zip") && platform::findProgram("unzip"));
        store_.set(settings::key::ReplyPath, replyFolder_.string());
        store_.set(settings::key::OpenZip, "unzip -qq -o %f -d %d");
        scratch_.write("src/TESTQWK.MSG", qwkReplyFile({Reply{}, Reply{}}));
        platform::NoYield yield;
        const auto run = platform::runAndWait(
            {"zip", "-q", "-j", (replyFolder_ / "TESTQWK.REP").string(), (scratch_ / "src/TESTQWK.MSG").string()},
            yield);
        ASSERT_EQ(run.exitStatus, 0);
        writePacket(fixture::smallPacket());
    }

    fs::path replyFolder_ = scratch_.makeDir("replies");
};

TEST_P(TakeOver, FollowsReplyHandling)
{
    const TakeOverCase& c = GetParam();
    store_.set(settings::key::ReplyHandling, c.handling);
    // A reply already there makes the conversion leave the packet alone: no question is asked even
    // though the setting says to, and the packet stays.
    if (c.replyDirInUse)
        scratch_.write("temp/TESTQWK.rpy/5.001", "a reply of this run");
    const fs::path rep = replyFolder_ / "TESTQWK.REP";
    if (c.answer) {
        struct stat st {};
        // The question names the time of the packet, so it has to be read before the conversion,
        // which may delete it.
        ASSERT_EQ(::stat(rep.c_str(), &st), 0);
        prompter_.expect(replyQuestion(st.st_mtime), *c.answer);
    }

    const ConversionResult result = convert();
    ASSERT_TRUE(result.converted);
    prompter_.verify();
    EXPECT_EQ(result.replies.outcome, c.outcome);
    EXPECT_EQ(result.replies.replies, c.replies);
    EXPECT_EQ(fs::exists(rep), c.packetKept);
    // The total of the first list entry follows the replies imported; in the case with the
    // directory in use it is 0 despite the file lying there.
    EXPECT_EQ(readAreaList(packetFile(ext::Al1)).at(0).total(), c.replies);
    if (c.replies > 0) {
        EXPECT_TRUE(platform::fileExists(result.replyDir / "1.3"));
        EXPECT_TRUE(platform::fileExists(result.replyDir / "2.3"));
    }
    // Deleting the reply packet must also leave nothing half imported behind.
    if (c.outcome == ReplyImport::Deleted)
        EXPECT_TRUE(fixture::entriesIn(result.replyDir).empty());
}

// The packet goes away only with the outcome Deleted; after an import it is kept.
const TakeOverCase kTakeOverCases[] = {
    {"ask_yes", 2, platform::Answer::Yes, false, ReplyImport::Imported, 2, true},
    {"ask_no_deletes", 2, platform::Answer::No, false, ReplyImport::Deleted, 0, false},
    {"always_delete", 1, std::nullopt, false, ReplyImport::Deleted, 0, false},
    {"always_open", 0, std::nullopt, false, ReplyImport::Imported, 2, true},
    {"reply_dir_in_use", 2, std::nullopt, true, ReplyImport::Nothing, 0, true},
};

// The case names become part of the test names, where GoogleTest accepts just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TakeOver, ::testing::ValuesIn(kTakeOverCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyQuestion, NamesTheReplyPacketsTime)
{
    // The local date and hour of time 0 depend on the time zone, so only the fixed wording around
    // them is compared. The M that begins the last part is the end of AM or PM.
    const std::string text = replyQuestion(0);
    EXPECT_EQ(text.rfind("A Reply file from ", 0), 0u);
    EXPECT_NE(text.find(" at "), std::string::npos);
    EXPECT_NE(text.find("M exists.\r\nDo you want to open this file ?\r\nAnswering No will delete this file."),
              std::string::npos);
}

} // namespace
} // namespace tarvelo::qwk
