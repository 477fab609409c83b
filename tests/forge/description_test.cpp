/*
 * Exercises parseDescription, which turns the line-based description language into a Packet. The
 * first test parses one long description and checks the defaults, the values carried from message
 * to message and the conversion of UTF-8 text to code page 437. Smaller tests cover extra files,
 * given inline or read from disk, and input that is already CP437. A parameterised suite then
 * feeds broken descriptions and checks that the thrown std::runtime_error names the expected line.
 */
#include "forge.h"

#include "forge_test_util.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarvelo::forge {
namespace {

// The messages here depend on their order: the second and third name no area and the third and
// fourth no number, so moving one changes the values expected below. The raw string keeps
// backslashes as typed, which leaves \x1B, \e and \n for the parser to decode.
constexpr std::string_view kDescription = R"(# a comment
kind qwk
id TESTQWK
board Test Board
sysop Sam Sysop
login John Doe
alias Johnny
address 1:234/56.7
city Here
phone 555-0100
date 1994-03-20 02:10
news NEWS
welcome HELLO

area 0 | MAIN | Main Board
area 5 | NET | Netmail | netmail noprivate 0x100
area 7 | QUIET | Quiet | none

message
  area 5
  from Sam Sysop
  to John Doe
  subject Box ╔═╗
  flags private received 0x40
  origin 2:345/6
  text <<EOT
first line
  ║ indented
EOT
  text tail\x1B\e\\\n
end

message
  number 40
  reply-to 1
  date 1994-03-01 09:05:30
  status `
  lineends lf
  rawdate 03\xC401\xC49409:05
  text one\ntwo
end

message
  text next number
end

message
  area 0
end
)";

TEST(Description, FillsThePacketAndTheMessageDefaults)
{
    const Packet p = parseDescription(kDescription);
    EXPECT_EQ(p.kind, Kind::Qwk);
    EXPECT_EQ(p.id, "TESTQWK");
    EXPECT_EQ(p.board, "Test Board");
    EXPECT_EQ(p.login, "John Doe");
    EXPECT_EQ(p.alias, "Johnny");
    EXPECT_EQ(p.address.zone, 1);
    EXPECT_EQ(p.address.net, 234);
    EXPECT_EQ(p.address.node, 56);
    EXPECT_EQ(p.address.point, 7);
    EXPECT_EQ(p.date.year, 1994);
    EXPECT_EQ(p.date.minute, 10);
    ASSERT_EQ(p.readerFiles.size(), 2u);
    // The welcome screen comes first although the description names the news file before it, so
    // the order of the statements does not decide this list.
    EXPECT_EQ(p.readerFiles[0], "HELLO");
    EXPECT_EQ(p.readerFiles[1], "NEWS");

    ASSERT_EQ(p.areas.size(), 3u);
    // An area line without a flags field gets kAreaScan. A flags field replaces that default
    // rather than adding to it: area 5 has no scan bit, and "none" gives 0.
    EXPECT_EQ(p.areas[0].flags, kAreaScan);
    EXPECT_EQ(p.areas[1].flags, kAreaNetmail | kAreaNoPrivate | 0x100);
    EXPECT_EQ(p.areas[1].tag, "NET");
    EXPECT_EQ(p.areas[2].flags, 0);

    ASSERT_EQ(p.messages.size(), 4u);
    const Message& first = p.messages[0];
    EXPECT_EQ(first.area, "5");
    EXPECT_EQ(first.number, 1u);
    // The three box characters are multi-byte UTF-8 in the description and become one CP437 byte
    // each.
    EXPECT_EQ(first.subject, "Box \xC9\xCD\xBB");
    EXPECT_EQ(first.flags, kMsgPrivate | kMsgReceived | 0x40);
    EXPECT_EQ(first.origin.zone, 2);
    EXPECT_EQ(first.date.day, 20); // the packet date
    EXPECT_EQ(first.text, "first line\n  \xBA indented\ntail\x1B\x1B\\\n");

    const Message& second = p.messages[1];
    EXPECT_EQ(second.area, "5"); // as the message before
    EXPECT_EQ(second.number, 40u);
    EXPECT_EQ(second.replyTo, 1u);
    EXPECT_EQ(second.date.second, 30);
    EXPECT_EQ(second.qwkStatus, '`');
    EXPECT_EQ(second.lineEnd, LineEnd::Lf);
    // The literal is split because a C++ hex escape takes as many hex digits as follow: "\xC401"
    // would be read as one escape. The parser's own \x stops after two digits.
    EXPECT_EQ(second.rawDate, "03\xC4" "01\xC4" "9409:05");
    EXPECT_EQ(second.text, "one\ntwo");

    // An unnumbered message takes the number after the previous one in its area, here 40 + 1. The
    // last message moves to area 0, where the count starts again at 1.
    EXPECT_EQ(p.messages[2].number, 41u);
    EXPECT_EQ(p.messages[3].area, "0");
    EXPECT_EQ(p.messages[3].number, 1u);
}

TEST(Description, ExtraFilesFromBlocksAndFromDisk)
{
    const forge_test::ScratchDir dir;
    {
        std::ofstream out(dir.path() / "screen.ans", std::ios::binary);
        out << "\x1B[1m\xDB\xB0";
    }
    // Lines of a file block end in CR LF unless the block says "lf", and backslash sequences are
    // decoded in the block marked "escapes". The directory passed as second argument is where
    // @screen.ans is looked up.
    const Packet p = parseDescription("file BLT-0.1 <<END escapes\n\\e[0m ░\nplain\nEND\n"
                                      "file LIST.TXT <<END lf\na\nEND\n"
                                      "file WELCOME.ANS @screen.ans\n",
                                      dir.path());
    ASSERT_EQ(p.files.size(), 3u);
    EXPECT_EQ(p.files[0].name, "BLT-0.1");
    EXPECT_EQ(p.files[0].bytes, "\x1B[0m \xB0\r\nplain\r\n");
    EXPECT_EQ(p.files[1].bytes, "a\n");
    EXPECT_EQ(p.files[2].bytes, "\x1B[1m\xDB\xB0"); // not UTF-8: taken as it is
}

TEST(Description, NonUtf8LinesAreCp437Already)
{
    // 0x82 cannot begin a UTF-8 sequence, so the line is not valid UTF-8 and its bytes must pass
    // through unconverted.
    const Packet p = parseDescription("board Caf\x82 \xB3\n");
    EXPECT_EQ(p.board, "Caf\x82 \xB3");
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct BadCase {
    const char* name;
    const char* text;
    const char* error;
};

class DescriptionErrors : public testing::TestWithParam<BadCase> {};

TEST_P(DescriptionErrors, NameTheLine)
{
    try {
        parseDescription(GetParam().text);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        // The expected error is matched as a part of the message, so wording after it may change
        // without breaking the case.
        EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionErrors,
    testing::Values(BadCase{"UnknownStatement", "kind qwk\nboards X\n", "line 2: unknown statement"},
                    BadCase{"UnknownKind", "kind fido\n", "line 1: kind"},
                    BadCase{"MessageNotClosed", "area 1 | A | B\nmessage\nfrom x\n", "line 2: message not closed"},
                    BadCase{"UnknownArea", "area 1 | A | B\nmessage\narea 2\nend\n", "line 4: message in area \"2\""},
                    BadCase{"MessageBeforeAreas", "message\nend\n", "line 2: message before any area"},
                    BadCase{"BadDate", "date 1994-13-01 10:00\n", "line 1: \"13\" is not a number"},
                    BadCase{"BadEscape", "area 1 | A | B\nmessage\ntext \\q\nend\n", "line 3: unknown escape"},
                    BadCase{"ShortHexEscape", "area 1 | A | B\nmessage\ntext \\x4\nend\n", "line 3: \\x wants"},
                    BadCase{"BlockWithoutEnd", "area 1 | A | B\nmessage\ntext <<EOT\nx\n", "line 3: no line \"EOT\""},
                    BadCase{"AreaFieldsMissing", "area 1 | A\n", "line 1: area NUMBER"},
                    BadCase{"UnknownFlag", "area 1 | A | B | loud\n", "line 1: unknown flag"},
                    BadCase{"BadAddress", "address 1/2:3\n", "line 1: address"},
                    BadCase{"EndOutsideMessage", "end\n", "line 1: unknown statement"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvelo::forge
