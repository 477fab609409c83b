/*
 * Checks how message text is reshaped for display, working on strings alone. The wrap cases pass
 * raw text through prepared, which normalizes line ends before wrapping, and lineLengths reduces
 * the result to sizes, so they pin where breaks fall. The later tests compare whole strings
 * because the exact line-end bytes matter there.
 */
#include "bluewave/text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo::bluewave {
namespace {

// Lengths of the lines of a wrapped text, without their line ends and
// without the LF that starts every line after a CR.
std::vector<std::size_t> lineLengths(const std::string& text)
{
    std::vector<std::size_t> lengths;
    std::size_t start = 0;
    for (;;) {
        const auto cr = text.find('\r', start);
        // Without a further CR, npos itself is the count and substr takes the rest. After a
        // closing CR LF that rest is a lone LF, hence the final 0 in such cases.
        std::string line = text.substr(start, cr == std::string::npos ? cr : cr - start);
        if (!line.empty() && line.front() == '\n')
            line.erase(0, 1);
        lengths.push_back(line.size());
        if (cr == std::string::npos)
            return lengths;
        start = cr + 1;
    }
}

std::string prepared(const std::string& raw)
{
    return wrapLines(normalizeLineEnds(raw));
}

struct WrapCase {
    const char* name;
    std::string raw;
    std::vector<std::size_t> lengths;
};

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksLinesAsTheEditViewShowsThem)
{
    EXPECT_EQ(lineLengths(prepared(GetParam().raw)), GetParam().lengths);
}

const std::string k200(200, 'a');
const std::string k80(80, 'b');

// Eighty letters after "x" make 81 characters with their LF, so the line is cut at 76: the LF and
// 75 letters, then 5.
INSTANTIATE_TEST_SUITE_P(
    Lines, Wrap,
    ::testing::Values(
        WrapCase{"FirstLineOf200Letters", k200 + "\r\n", {76, 76, 48, 0}},
        // The LF that starts a later line counts as its first character.
        WrapCase{"LaterLineOf200Letters", "x\r\n" + k200 + "\r\n", {1, 75, 76, 49, 0}},
        WrapCase{"OnlyBlankBeyondTheWindow", std::string(80, 'c') + " " + std::string(9, 'd') + "\r",
                 {76, 14, 0}},
        WrapCase{"BreakAfterLastBreakCharacter",
                 std::string(60, 'e') + "," + std::string(30, 'f') + "\r", {61, 30, 0}},
        WrapCase{"EightyFirstStaysWhole", k80 + "\r\n", {80, 0}},
        WrapCase{"EightyLaterIsBroken", "x\r\n" + k80 + "\r\n", {1, 75, 5, 0}},
        WrapCase{"LastLineWithoutLineEndUnbroken", "x\r\n" + k200, {1, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineEnds, CrLfCrAndLoneLfAllBecomeCrLf)
{
    EXPECT_EQ(normalizeLineEnds("a\r\nb\rc\nd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(normalizeLineEnds("one\n\ntwo\n"), "one\r\n\r\ntwo\r\n");
    // The 0x8D bytes vanish first, so a CR and LF parted by one still make a single line end.
    EXPECT_EQ(normalizeLineEnds("soft\x8D\r\x8D\nend"), "soft\r\nend");
}

TEST(LineEnds, LfOnlyTextKeepsItsLines)
{
    const std::string text = prepared("first line\nsecond line\nthird");
    EXPECT_EQ(text, "first line\r\nsecond line\r\nthird");
}

} // namespace
} // namespace tarvelo::bluewave
