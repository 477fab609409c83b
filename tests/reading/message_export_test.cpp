// Message export blocks and the text read straight from the packet.

#include <gtest/gtest.h>

#include "bluewave/packet_files.h"
#include "reading/message_export.h"
#include "reading/message_text.h"
#include "reading_fixture.h"

namespace tarvelo::reading::test {
namespace {

using bluewave::FtiRecord;

// Holds the layout of an export block to exact bytes, first on an ExportedMessage filled by hand,
// then on messages exported from an open packet by their offsets. header makes the record for the
// handmade ones. Between the two, crLfLineEnds is tested alone, since the expected blocks end
// their lines in CR LF.
FtiRecord header(const std::string& from, const std::string& to, const std::string& subject,
                 const std::string& date, std::uint16_t flags)
{
    FtiRecord r;
    r.setFrom(from);
    r.setTo(to);
    r.setSubject(subject);
    r.setDate(date);
    r.setFlags(flags);
    return r;
}

TEST(MessageExportText, LaysOutTheHeaderLinesTextAndRule)
{
    ExportedMessage m;
    m.areaNumber = "12";
    m.areaTitle = "A Very Long Area Title That Goes On";
    // 0x0005 has bits 0 and 2 set and brings both status words; 0x0002 in the next test has bit 1
    // alone and brings none.
    m.header = header("Alice", "Bob", "Hello", "Mar 10 24  09:30:00", 0x0005);
    // Above 32767, so a number squeezed into a signed 16-bit integer would come out negative.
    m.number = 40000;
    m.text = "Line one\r\nLine two\r\n";
    const std::string rule(79, '-');
    EXPECT_EQ(messageExportText(m),
              // 36 characters of area, then the date, padded to 56.
              "Area # 12  A Very Long Area Title Th"
              "Mar 10 24  09:30:00 "
              "Message # 40000\r\n"
              "From    : Alice\r\n"
              "To      : Bob" + std::string(43, ' ') + "PVT  RCVD\r\n"
              "Subj    : Hello\r\n"
              "\r\n"
              "Line one\r\nLine two\r\n\r\n" +
                  rule + "\r\n");
}

TEST(MessageExportText, ShortAreaIsPaddedAndNoStatusWords)
{
    ExportedMessage m;
    m.areaNumber = "1";
    m.areaTitle = "Chat";
    m.header = header("A", "B", "S", "D", 0x0002);
    m.number = 7;
    const std::string block = messageExportText(m);
    EXPECT_EQ(block.substr(0, block.find("\r\n")),
              "Area # 1  Chat" + std::string(22, ' ') + "D" + std::string(19, ' ') + "Message # 7");
    // The line is padded to column 56 even with no status word after it.
    EXPECT_NE(block.find("To      : B" + std::string(45, ' ') + "\r\n"), std::string::npos);
}

struct LineEndCase {
    const char* name;
    std::string in;
    std::string out;
};

class CrLfLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(CrLfLineEnds, MakesEveryLineEndOneCrLfAndKeepsTheRest)
{
    EXPECT_EQ(crLfLineEnds(GetParam().in), GetParam().out);
}

// Only CR followed by LF is one line end. In LfCrIsTwoLineEnds the bytes do not pair, so two CR LF
// come out.
INSTANTIATE_TEST_SUITE_P(
    Reading, CrLfLineEnds,
    ::testing::Values(
        LineEndCase{"CrLf", "a\r\nb\r\n", "a\r\nb\r\n"},
        LineEndCase{"LfAlone", "a\nb\n", "a\r\nb\r\n"},
        LineEndCase{"CrAlone", "a\rb\r", "a\r\nb\r\n"},
        LineEndCase{"LfCrIsTwoLineEnds", "a\n\rb", "a\r\n\r\nb"},
        LineEndCase{"EscapesAndHighBytesStay", "\x1B[1;31m\xDB\x8D\xE3\x1B[0m",
                    "\x1B[1;31m\xDB\x8D\xE3\x1B[0m"},
        LineEndCase{"LongRowIsNotBroken", std::string(200, 'x') + "\n", std::string(200, 'x') + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class MessagesExport : public ReadingTest {};

TEST_F(MessagesExport, EachMessageUnderItsOwnAreaAsTheWindowShowsItAndNothingMarkedRead)
{
    auto packet = packetWithAreas({"1", "2"});
    // 91 characters with one blank: the export breaks the row after that blank and keeps the blank
    // at the end of the first row.
    const std::string longLine = std::string(60, 'a') + " " + std::string(30, 'b');
    packet.messages = {message("1", "First", "Alice", "All", "Short"),
                       message("2", "Second", "Bob", "John Doe", longLine + "\n")};
    CTarveloDoc& doc = openPacket(packet);
    ASSERT_TRUE(bluewave::createXti(file(".XTI"), file(".FTI")));

    // Offsets into .FTI, the second record first, so the blocks must follow this list and not the
    // file.
    const std::vector<std::uint32_t> offsets = {FtiRecord::kSize, 0};
    const std::string text = messagesExportText(doc, offsets);
    const std::size_t second = text.find("Area # 1  Area 1");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.rfind("Area # 2  Area 2", 0), 0u) << text;
    EXPECT_NE(text.find("Subj    : Second\r\n\r\n" + std::string(60, 'a') + " \r\n" + std::string(30, 'b') + "\r\n\r\n---"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Subj    : First\r\n\r\nShort\r\n"), std::string::npos);
    // A block has five line ends up to the blank line, one added after the text and one after the
    // rule. Second has two of its own, from the break and its final LF, giving 9; Short has none,
    // giving 7.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9 + 7);
    for (std::uint32_t g = 0; g < 2; ++g)
        EXPECT_EQ(bluewave::readXti(file(".XTI"), g)->status(), 0) << g;
}

} // namespace
} // namespace tarvelo::reading::test
