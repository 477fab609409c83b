/*
 * Tests how the area lists of a packet are built from its Mix file. Each test writes ID.Mix and
 * ID.Al1, runs buildQwkAreaLists and reads the files back: the Mix records must be in numeric
 * order, Al1 must have its totals filled in, and Al0 must be the short list of areas with
 * messages. The prompter has no script, so a question would fail the test.
 */
#include "qwk/area_lists.h"

#include <gtest/gtest.h>

#include <fstream>

#include "bluewave/packet_files.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace tarvelo::qwk {
namespace {

namespace fs = std::filesystem;

bluewave::MixRecord mix(std::string_view area, std::uint16_t total, std::uint16_t personal, std::uint32_t fti)
{
    bluewave::MixRecord m;
    m.setAreaNumber(area);
    m.setTotal(total);
    m.setPersonal(personal);
    m.setFtiOffset(fti);
    return m;
}

// The records are written back to back with no header, in binary mode so that no byte is changed.
void writeAreaList(const fs::path& file, std::initializer_list<AreaListRecord> records)
{
    std::ofstream out(file, std::ios::binary);
    for (const auto& r : records)
        out.write(reinterpret_cast<const char*>(r.bytes.data()), AreaListRecord::kSize);
}

// Turns each record into one line such as 10|10|Ten|4|1 (number, tag, title, total, personal), so
// a failed comparison prints readable text.
std::vector<std::string> describe(const std::vector<AreaListRecord>& records)
{
    std::vector<std::string> out;
    for (const auto& r : records)
        out.push_back(r.areaNumber() + "|" + r.echoTag() + "|" + r.title() + "|" + std::to_string(r.total()) + "|" +
                      std::to_string(r.personal()));
    return out;
}

class AreaLists : public ::testing::Test {
protected:
    void writeFiles(std::uint16_t personal)
    {
        // The order is deliberately not numeric. Each offset follows from the totals before it at
        // 186 bytes a message: area 10 has 4, so area 2 starts at 4 * 186 = 744, and its 3
        // messages put area 1 at 7 * 186 = 1302.
        const bluewave::MixRecord records[] = {mix("10", 4, 1, 0), mix("2", 3, 0, 4 * 186), mix("1", 1, 0, 7 * 186),
                                               mix("3", 0, 0, 8 * 186)};
        ASSERT_TRUE(bluewave::writeMix(dir_ / "ID.Mix", records));
        // The areas start with zero totals, to be filled from the Mix. Area 5 has no Mix record at
        // all, while area 3 has one with no messages.
        writeAreaList(dir_ / "ID.Al1", {repliesRecord(2), personalRecordAll(personal),
                                        AreaListRecord::make("1", "1", "One", 0, 0),
                                        AreaListRecord::make("2", "2", "Two", 0, 0),
                                        AreaListRecord::make("3", "3", "Three", 0, 0),
                                        AreaListRecord::make("5", "5", "Five", 0, 0),
                                        AreaListRecord::make("10", "10", "Ten", 0, 0)});
    }

    testing::TempDir dir_;
    testing::ScriptedPrompter prompter_;
};

TEST_F(AreaLists, SortsMixByNumberAndListsTheAreasWithMessages)
{
    writeFiles(1);
    EXPECT_EQ(buildQwkAreaLists(dir_.path(), "ID", 1, prompter_), AreaListResult::Built);
    EXPECT_TRUE(prompter_.shown().empty());

    const auto sorted = bluewave::readMix(dir_ / "ID.Mix");
    ASSERT_EQ(sorted.size(), 4u);
    // Numbers decide here: sorted as text, 10 would come before 2.
    EXPECT_EQ(sorted[0].areaNumber(), "1");
    EXPECT_EQ(sorted[1].areaNumber(), "2");
    EXPECT_EQ(sorted[2].areaNumber(), "3");
    EXPECT_EQ(sorted[3].areaNumber(), "10");
    EXPECT_EQ(sorted[3].ftiOffset(), 0u); // records keep their bytes
    EXPECT_FALSE(fs::exists(dir_ / "ID.Mx1"));

    // Areas 3 and 5 are missing, having no messages. Replies shows 0 although Al1 says 2, and the
    // personal entry has a shorter title than in Al1.
    EXPECT_EQ(describe(readAreaList(dir_ / "ID.Al0")),
              (std::vector<std::string>{"R|R|Replies|0|0", "P|P|Personal|1|1", "1|1|One|1|0", "2|2|Two|3|0",
                                        "10|10|Ten|4|1"}));
    // Nothing is dropped from Al1: areas 3 and 5 stay with zero totals, and the reply count is
    // kept.
    EXPECT_EQ(describe(readAreaList(dir_ / "ID.Al1")),
              (std::vector<std::string>{"R|R|Replies|2|0", "P|P|Personal Messages|1|1", "1|1|One|1|0",
                                        "2|2|Two|3|0", "3|3|Three|0|0", "5|5|Five|0|0", "10|10|Ten|4|1"}));
}

TEST_F(AreaLists, NoPersonalRecordWithoutPersonalMail)
{
    writeFiles(0);
    // The Mix still counts one personal message in area 10, so it is not that figure which brings
    // in the P record. What remains is R, 1, 2 and 10.
    EXPECT_EQ(buildQwkAreaLists(dir_.path(), "ID", 0, prompter_), AreaListResult::Built);
    const auto al0 = readAreaList(dir_ / "ID.Al0");
    ASSERT_EQ(al0.size(), 4u);
    EXPECT_EQ(al0[0].areaNumber(), "R");
    EXPECT_EQ(al0[1].areaNumber(), "1");
}

} // namespace
} // namespace tarvelo::qwk
