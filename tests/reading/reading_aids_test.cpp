// Control lines hidden and shown, ROT13, on prepared message texts.

#include <gtest/gtest.h>

#include "reading/reading_aids.h"
#include "reading_fixture.h"

namespace tarvelo::reading::test {
namespace {

// Checks what a reader sees of a message text once control lines are hidden and ROT13 is applied.
// withoutControlLines and rot13 are tested on plain strings, and shownText with its options on the
// same kind of input. The last test passes a text through an open document first, because line
// breaking there changes what the hiding has to recognise.
struct ControlCase {
    const char* name;
    std::string text;
    std::string hidden;
};

class ControlLines : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlLines, HiddenWithTheirLineEnds)
{
    const ControlCase& c = GetParam();
    EXPECT_EQ(withoutControlLines(c.text), c.hidden);
    EXPECT_EQ(shownText(c.text, {.showControlLines = true}), c.text) << "shown: every byte back";
}

// In BrokenSeenByGoesWhole the rows of numbers after SEEN-BY go with it up to the blank line,
// which ends the run and keeps "123 main street". The literal in NothingLeft is split because A is
// a hex digit and would join the \x01 escape.
INSTANTIATE_TEST_SUITE_P(
    Reading, ControlLines,
    ::testing::Values(
        ControlCase{"KludgesOnTop", "\x01MSGID: 1:2/3 abcd\r\n\x01PID: X\r\nHello\r\n", "Hello\r\n"},
        ControlCase{"SeenByAndPathAtTheEnd",
                    "Text\r\n--- Tear\r\nSEEN-BY: 1/2 3/4\r\nPATH: 1/2\r\n\x01Via 1:2/3", "Text\r\n--- Tear\r\n"},
        ControlCase{"OnlyAtTheStartOfALine", "A PATH: here\r\n \x01no\r\nSEEN-BY without colon\r\n",
                    "A PATH: here\r\n \x01no\r\nSEEN-BY without colon\r\n"},
        ControlCase{"CaseMatters", "seen-by: 1/2\r\nPath: 3\r\n", "seen-by: 1/2\r\nPath: 3\r\n"},
        ControlCase{"BrokenSeenByGoesWhole",
                    "Bye\r\nSEEN-BY: 1/2 3 4 5\r\n6/7 8 9\r\n10/11\r\n\r\n123 main street\r\n",
                    "Bye\r\n\r\n123 main street\r\n"},
        ControlCase{"NumbersAfterOrdinaryTextStay", "Call\r\n555 1234\r\n", "Call\r\n555 1234\r\n"},
        ControlCase{"NothingLeft", "\x01" "A\r\nSEEN-BY: 1/1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rot13, TurnsLettersOnlyAndTwiceGivesTheTextBack)
{
    EXPECT_EQ(rot13("Hello, World! 123 \x8E\x84 zZ"), "Uryyb, Jbeyq! 123 \x8E\x84 mM");
    std::string every;
    // An int counter, since an 8-bit one could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        every += static_cast<char>(b);
    EXPECT_EQ(rot13(rot13(every)), every);
    EXPECT_EQ(shownText("\x01KLUDGE\r\nSpoiler\r\n", {.showControlLines = false, .rot13 = true}),
              "Fcbvyre\r\n");
}

// The document breaks lines longer than the window when it prepares a text:
// a long SEEN-BY line must not leave its tail behind.
TEST_F(ReadingTest, LongSeenByLineOfARealMessageHidesWhole)
{
    auto packet = packetWithAreas({"1"});
    // 8 characters and 60 nodes of 8 each make a line of 488.
    std::string seenBy = "SEEN-BY:";
    for (int node = 100; node < 160; ++node)
        seenBy += " 250/" + std::to_string(node);
    packet.messages = {message("1", "Echo", "Alice", "All",
                               "\x01MSGID: 2:250/1 12345678\nBody line\n--- \n" + seenBy +
                                   "\n\x01PATH: 250/1\nPATH: 250/1 250/2\n")};
    CTarveloDoc& doc = openPacket(packet);
    ASSERT_NE(doc.messageText().find("\r\n250/"), std::string::npos) << "the fixture breaks the line";
    EXPECT_EQ(shownText(doc.messageText(), {}), "Body line\r\n--- \r\n");
}

} // namespace
} // namespace tarvelo::reading::test
