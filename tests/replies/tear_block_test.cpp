/*
 * Checks both directions of a stored reply: tearBlock and replyFileText build the file from lines,
 * signature and tagline, and stripTearBlock and storedReplyText take it apart again. The two
 * packet kinds have different tear blocks, so most checks name the kind. The last test joins both
 * directions, and a change to what the writing side adds needs the matching change on the reading
 * side.
 */
#include "replies/tear_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replies/display_lines.h"

namespace tarvelo::replies {
namespace {

TEST(TearBlock, BlueWaveWithAndWithoutTagline)
{
    EXPECT_EQ(tearBlock(PacketKind::BlueWave, "Bye"), "\r\n * Tarvelo 1.20 *\r\n... Bye");
    EXPECT_EQ(tearBlock(PacketKind::BlueWave, ""), "\r\n * Tarvelo 1.20 *\r\n");
}

TEST(TearBlock, QwkMarkerLineIsCutTo78)
{
    // The marker " * TQ  * " takes 9 characters, which leaves 69 for the tagline in a line of 78.
    // It is written even when the tagline is empty.
    EXPECT_EQ(tearBlock(PacketKind::Qwk, "Bye"), "\r\n---\r\n * TQ  * Bye");
    EXPECT_EQ(tearBlock(PacketKind::Qwk, ""), "\r\n---\r\n * TQ  * ");
    const std::string tagline(80, 'x');
    EXPECT_EQ(tearBlock(PacketKind::Qwk, tagline), "\r\n---\r\n * TQ  * " + std::string(69, 'x'));
}

TEST(ReplyFile, LinesCutAt99ThenSignatureThenTearBlock)
{
    const std::vector<std::string> lines = {std::string(120, 'a'), "", "end"};
    // The 21 characters beyond 99 are dropped, not wrapped. An empty line separates body and
    // signature, and the line end after John is the one the tear block starts with.
    EXPECT_EQ(replyFileText(lines, "Bye\r\nJohn", PacketKind::BlueWave, "Tag"),
              std::string(99, 'a') + "\r\n\r\nend\r\n\r\nBye\r\nJohn\r\n * Tarvelo 1.20 *\r\n... Tag");
    // Without a signature the tear block's own leading line end makes the empty line after the
    // body.
    EXPECT_EQ(replyFileText({"Hi"}, "", PacketKind::Qwk, "Tag"), "Hi\r\n\r\n---\r\n * TQ  * Tag");
}

struct StripCase {
    const char* name;
    PacketKind kind;
    std::string file;
    std::string text;
    std::string tagline;
};

class StripTearBlock : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripTearBlock, RecoversTextAndTagline)
{
    const StripCase& c = GetParam();
    const StoredText stored = stripTearBlock(c.file, c.kind);
    EXPECT_EQ(stored.text, c.text);
    EXPECT_EQ(stored.tagline, c.tagline);
}

// The line end in front of the tear block belongs to the block, so "Hi" keeps one of its two. QWK
// control bytes after the tagline are ignored, hyphens inside a tagline do not count as a tear
// line, and a block with another program's marker goes without giving a tagline. A "---" with
// ordinary lines after it is body text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripTearBlock,
    ::testing::Values(
        StripCase{"BlueWaveTagline", PacketKind::BlueWave, "Hi\r\n\r\n * Tarvelo 1.20 *\r\n... Bye", "Hi\r\n", "Bye"},
        StripCase{"BlueWaveNoTagline", PacketKind::BlueWave, "Hi\r\n\r\n * Tarvelo 1.20 *\r\n", "Hi\r\n", ""},
        StripCase{"BlueWaveEmptyBody", PacketKind::BlueWave, "\r\n\r\n * Tarvelo 1.20 *\r\n... T", "\r\n", "T"},
        StripCase{"BlueWaveNoTearBlockKeepsText", PacketKind::BlueWave, "Hi\r\nthere\r\n", "Hi\r\nthere\r\n", ""},
        StripCase{"QwkTagline", PacketKind::Qwk, "Hi\r\n\r\n---\r\n * TQ  * Bye", "Hi\r\n", "Bye"},
        StripCase{"QwkTrailingControlBytes", PacketKind::Qwk, "Hi\r\n\r\n---\r\n * TQ  * Bye\r\n\x1A", "Hi\r\n", "Bye"},
        StripCase{"QwkEmptyTagline", PacketKind::Qwk, "Hi\r\n\r\n---\r\n * TQ  * ", "Hi\r\n", ""},
        StripCase{"QwkEmptyBody", PacketKind::Qwk, "\r\n\r\n---\r\n * TQ  * X", "\r\n", "X"},
        StripCase{"QwkTaglineWithHyphens", PacketKind::Qwk, "Hi\r\n\r\n---\r\n * TQ  * a---b", "Hi\r\n", "a---b"},
        StripCase{"QwkOtherMarkerNoTagline", PacketKind::Qwk, "Hi\r\n\r\n---\r\n * Other * x", "Hi\r\n", ""},
        StripCase{"QwkHyphensInTheBodyStay", PacketKind::Qwk, "a\r\n---\r\nb\r\nc", "a\r\n---\r\nb\r\nc", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored reply opened and saved again must give the same file: no second
// tear line, no second signature, no growing run of empty lines.
TEST(StoredReplyText, SavingAgainWritesTheSameFile)
{
    for (const PacketKind kind : {PacketKind::BlueWave, PacketKind::Qwk}) {
        for (const char* tagline : {"", "Bye now"}) {
            for (const char* signature : {"", "Bye\r\nJohn"}) {
                SCOPED_TRACE(std::string(kind == PacketKind::Qwk ? "qwk " : "bw ") + tagline + "|" + signature);
                const std::string first = replyFileText({"Hello", "", "world"}, signature, kind, tagline);
                const StoredText stored = storedReplyText(first, kind, signature);
                // There is no line end after "world": storedReplyText also takes off what
                // replyFileText put behind the last line, which stripTearBlock alone would leave.
                EXPECT_EQ(stored.text, "Hello\r\n\r\nworld");
                EXPECT_EQ(stored.tagline, tagline);
                EXPECT_EQ(replyFileText(splitLines(stored.text), signature, kind, stored.tagline), first);
            }
        }
    }
}

} // namespace
} // namespace tarvelo::replies
