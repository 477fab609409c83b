// Damaged and hostile QWK packets: the conversion finishes, reads nothing
// beyond a file and writes nowhere but the packet and reply directories.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "qwk/conversion.h"
#include "qwk/messages.h"
#include "qwk/qwk_format.h"
#include "qwk_fixture.h"

namespace tarvelo::qwk {
namespace {

namespace fs = std::filesystem;
using fixture::message;

// A board with two areas and three messages (blocks 2, 4 and 6).
forge::Packet threeMessages()
{
    forge::Packet p = fixture::smallPacket();
    p.messages = {message("1", "All", "first"), message("1", "John Doe", "second"),
                  message("7", "All", "third", std::string(200, 'x'))};
    // The 200 bytes of the third text fill two blocks, 7 and 8, so the file ends after 8 * 128 =
    // 1024 bytes.
    return p;
}

// Overwrites bytes in place: the same number is taken out as is put in, so the blocks behind the
// patch do not move. The offset must lie inside the file, or replace() throws.
void patch(const fs::path& file, std::size_t offset, std::string_view bytes)
{
    std::string all = testing::readFileBytes(file);
    all.replace(offset, bytes.size(), bytes);
    testing::writeFileBytes(file, all);
}

void append(const fs::path& file, std::string_view bytes)
{
    testing::writeFileBytes(file, testing::readFileBytes(file) + std::string(bytes));
}

// The index counts from zero and must name an existing line, because a failed find() would make
// start 0 again. The part replaced runs up to the line feed and includes the old carriage return,
// so a new one is added after the line.
std::string replaceLine(std::string text, std::size_t index, std::string_view line)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i)
        start = text.find('\n', start) + 1;
    const std::size_t end = text.find('\n', start);
    return text.replace(start, end - start, std::string(line) + "\r");
}

struct HostileCase {
    const char* name;
    std::function<void(const fs::path& dir)> damage;
    std::uint64_t messages; // .FTI records expected
    std::size_t areas;      // .INF area records expected, kAnyAreas: not checked
    std::uint64_t damagedRecords = 0; // index records told as damaged (repair declined)
};

constexpr std::size_t kAnyAreas = static_cast<std::size_t>(-1);

class HostileInput : public fixture::QwkTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileInput, ConversionFinishesInsideItsDirectories)
{
    forge::Packet p = threeMessages();
    // The area number goes into the packet's files when they are written, so this case cannot be
    // made by a damage function, which runs later. Area and message are changed together to keep
    // the message in a known conference.
    if (std::string_view(GetParam().name) == "conference_above_999")
        p.areas[2].number = "1234", p.messages[2].area = "1234";
    writePacket(p);
    GetParam().damage(packetDir_);
    // The answer is No, so the conversion goes on with the index as it is and leaves out the
    // records that point at no message. Cases with no damaged records script no answer.
    if (GetParam().damagedRecords > 0)
        prompter_.expect(text::damagedIndexes(GetParam().damagedRecords), testing::ScriptedPrompter::Answer::No);

    const ConversionResult result = convert();
    ASSERT_TRUE(result.converted);
    EXPECT_EQ(result.messages, GetParam().messages);
    const auto inf = bluewave::readInf(packetFile(".Inf"));
    ASSERT_TRUE(inf);
    if (GetParam().areas != kAnyAreas)
        EXPECT_EQ(inf->areas.size(), GetParam().areas);

    const std::uint64_t size = platform::fileSize(packetDir_ / "MESSAGES.DAT");
    // Text ranges must end inside MESSAGES.DAT, even where a header claims 999999 blocks. The sum
    // is made in 64 bits so that a large offset and length cannot wrap around and pass.
    for (const auto& fti : ftiRecords())
        EXPECT_LE(std::uint64_t(fti.textOffset()) + fti.textLength(), size);
    // A .Mix record is 14 bytes, so a remainder would mean a record written in part.
    EXPECT_EQ(platform::fileSize(packetFile(".Mix")) % 14, 0u);
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(scratch_.path()))
        top.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(top.begin(), top.end());
    // A name made from packet contents that led out of its directory could show up here as an
    // extra entry beside the three expected ones.
    EXPECT_EQ(top, (std::vector<std::string>{"TARVELO.INI", "packet", "temp"}));
    EXPECT_EQ(fixture::entriesIn(tempRoot_), std::vector<std::string>{"TESTQWK.rpy"});
}

// The cuts are set by blocks. The last header starts at byte 640, so a file of 5 * 128 + 60 = 700
// bytes loses that message and 2 remain. At 6 * 128 + 10 = 778 bytes the header is whole and ten
// bytes of text are left, so the message counts. The block count field is at byte 116 of a header,
// hence 128 + 116 for the first message.
const HostileCase kHostileCases[] = {
    {"intact", [](const fs::path&) {}, 3, 4},
    {"messages_cut_inside_last_header",
     [](const fs::path& d) { fs::resize_file(d / "MESSAGES.DAT", 5 * 128 + 60); }, 2, 4},
    {"messages_cut_inside_last_text",
     [](const fs::path& d) { fs::resize_file(d / "MESSAGES.DAT", 6 * 128 + 10); }, 3, 4},
    {"messages_missing", [](const fs::path& d) { fs::remove(d / "MESSAGES.DAT"); }, 0, 4},
    // a header with no plausible block count is no message the index may point at
    {"block_count_zero", [](const fs::path& d) { patch(d / "MESSAGES.DAT", 128 + 116, "0     "); }, 2, 4, 1},
    {"block_count_letters", [](const fs::path& d) { patch(d / "MESSAGES.DAT", 128 + 116, "abc   "); }, 2, 4, 1},
    {"index_into_a_message_text",
     [](const fs::path& d) {
         const auto mbf = mbfFromBlock(7); // the first text block of the third message
         append(d / "001.NDX", std::string(mbf.begin(), mbf.end()) + "\x01");
     },
     3, 4, 1},
    {"block_count_huge", [](const fs::path& d) { patch(d / "MESSAGES.DAT", 5 * 128 + 116, "999999"); }, 3, 4},
    {"index_partial_record", [](const fs::path& d) { append(d / "001.NDX", "\x01\x02\x03"); }, 3, 4},
    {"index_beyond_the_file",
     [](const fs::path& d) {
         // A block past the end of the file is passed over without a question, unlike one that
         // points into a message text: this case expects no damaged records.
         const auto mbf = mbfFromBlock(999999);
         append(d / "001.NDX", std::string(mbf.begin(), mbf.end()) + "\x01");
     },
     3, 4},
    {"index_at_packet_header", [](const fs::path& d) { append(d / "001.NDX", std::string("\0\0\0\x81\x01", 5)); },
     3, 4},
    {"index_negative", [](const fs::path& d) { append(d / "001.NDX", std::string("\0\0\x80\x84\x01", 5)); }, 3,
     4},
    {"index_names_not_digits",
     [](const fs::path& d) {
         // The two copies hold the index records of area 1, so taking either name for an area's
         // index would raise the count above 3.
         fs::copy_file(d / "001.NDX", d / "ABC.NDX");
         fs::copy_file(d / "001.NDX", d / "personal.ndx");
         fs::rename(d / "PERSONAL.NDX", d / "Personal.Ndx");
     },
     3, 4},
    {"conference_above_999", [](const fs::path&) {}, 3, 4},
    {"control_cut_after_user_name",
     [](const fs::path& d) {
         const std::string text = testing::readFileBytes(d / "CONTROL.DAT");
         std::size_t at = 0;
         // Seven line ends keep the text up to the user name. No areas can be read then, yet the 3
         // messages are still found because they come from the index files.
         for (int i = 0; i < 7; ++i)
             at = text.find('\n', at) + 1;
         testing::writeFileBytes(d / "CONTROL.DAT", text.substr(0, at));
     },
     3, 0},
    {"control_huge_conference_count",
     [](const fs::path& d) {
         testing::writeFileBytes(d / "CONTROL.DAT",
                                 replaceLine(testing::readFileBytes(d / "CONTROL.DAT"), 10, "2000000000"));
     },
     3, 6}, // the three reader-file lines read as two more pairs, then the file ends
    {"control_negative_conference_count",
     [](const fs::path& d) {
         // A negative count gives no areas, and the messages are converted all the same.
         testing::writeFileBytes(d / "CONTROL.DAT",
                                 replaceLine(testing::readFileBytes(d / "CONTROL.DAT"), 10, "-7"));
     },
     3, 0},
    {"control_long_lines_and_no_final_line_end",
     [](const fs::path& d) {
         std::string text = testing::readFileBytes(d / "CONTROL.DAT");
         text = replaceLine(text, 0, std::string(5000, 'B'));
         text = replaceLine(text, 12, std::string(300, 'T'));
         // Takes off the final carriage return and line feed, so the last line ends with the file.
         text.resize(text.size() - 2);
         testing::writeFileBytes(d / "CONTROL.DAT", text);
     },
     3, 4},
    {"control_garbage_after_bbs_id",
     [](const fs::path& d) {
         std::string text = testing::readFileBytes(d / "CONTROL.DAT");
         // Seven letters and the two bytes of the line end make 9, so the BBS id line stays whole
         // and the output files can still be named.
         text = text.substr(0, text.find("TESTQWK") + 9);
         // The seed is fixed and the standard defines this generator's sequence, so the same bytes
         // come out on each run. How many areas they happen to form is not checked.
         std::mt19937 rng(7);
         for (int i = 0; i < 20000; ++i)
             text.push_back(static_cast<char>(rng() & 0xFF));
         testing::writeFileBytes(d / "CONTROL.DAT", text);
     },
     3, kAnyAreas},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvelo::qwk
