// Damaged packets and lists: navigation goes on, unreadable status counts
// as unread, nothing crashes.

#include <gtest/gtest.h>

#include "bluewave/doc_files.h"
#include "reading/find.h"
#include "reading/list_index.h"
#include "reading/sorting.h"
#include "reading_fixture.h"

namespace tarvelo::reading::test {
namespace {

// Gives the tests a packet with five messages in area 1 and one in area 2, plus a walk that shows
// whether each message is still reached, in order and once.
class BadInput : public ReadingTest {
protected:
    CTarveloDoc& openFive()
    {
        auto packet = packetWithAreas({"1", "2"});
        for (int i = 0; i < 5; ++i)
            packet.messages.push_back(message("1", "S" + std::to_string(i)));
        packet.messages.push_back(message("2", "Other"));
        return openPacket(packet);
    }

    // Next message until the window leaves area 1; the labels on the way.
    std::vector<std::string> walkArea(CTarveloDoc& doc)
    {
        std::vector<std::string> seen{label(doc)};
        // The limit of 100 steps ends the walk if navigation gets stuck in area 1, so the test
        // fails on the comparison and does not hang.
        for (int i = 0; i < 100 && doc.position().area.areaNumber() == "1"; ++i) {
            nav_.nextMessage(doc);
            seen.push_back(label(doc));
        }
        return seen;
    }
};

TEST_F(BadInput, ListIndexFileShorterThanTheListFallsBackToFileOrder)
{
    CTarveloDoc& doc = openFive();
    const std::string list = testing::readFileBytes(doc.listIndexFile());
    // Nine bytes are two whole entries and one stray byte, where five messages need 20. The walk
    // must still visit all five before it reaches area 2.
    testing::writeFileBytes(doc.listIndexFile(), list.substr(0, 2 * 4 + 1));
    doc.showMessage(0);
    EXPECT_EQ(walkArea(doc), (std::vector<std::string>{"1:1", "1:2", "1:3", "1:4", "1:5", "2:1"}));
}

TEST_F(BadInput, MixTotalBeyondTheFtiStillNavigates)
{
    write([] {
        auto packet = packetWithAreas({"1"});
        for (int i = 0; i < 3; ++i)
            packet.messages.push_back(message("1", "S" + std::to_string(i)));
        return packet;
    }());
    auto mix = bluewave::readMix(file(".MIX"));
    mix[0].setTotal(40);
    // The false total is written before the packet is opened, so the document starts out believing
    // in 40 messages while the .FTI holds three.
    ASSERT_TRUE(bluewave::writeMix(file(".MIX"), mix));
    CTarveloDoc& doc = open();

    EXPECT_EQ(doc.position().area.total(), 40);
    for (int i = 0; i < 45; ++i)
        nav_.nextMessage(doc);
    // 45 steps are more than the 40 claimed messages. The position stops at 39, the last index the
    // total allows, and the search still finds only the three real subjects.
    EXPECT_EQ(doc.position().currentIndex, 39);
    EXPECT_TRUE(nav_.sort(doc, kSortSubject));
    EXPECT_EQ(findMatches(doc, "S", find_in::kSubject).size(), 3u);
}

TEST_F(BadInput, UnreadableStatusFileCountsEveryMessageUnread)
{
    CTarveloDoc& doc = openFive();
    setRead({0, 1, 2});
    fs::remove(file(".XTI"));
    // A directory under the status file's name exists but cannot be read as a file, which tests a
    // failing read and not just a missing file.
    fs::create_directory(file(".XTI"));
    nav_.enterArea(doc, bluewave::readMixFor(file(".MIX"), "1").value());
    EXPECT_EQ(doc.position().currentIndex, 0);
    // The walk holds the five labels of area 1 and the first label outside it.
    EXPECT_EQ(walkArea(doc).size(), 6u);
}

TEST_F(BadInput, ShortStatusFileLeavesTheRestUnread)
{
    CTarveloDoc& doc = openFive();
    // The length is passed because the data contains zero bytes. Without it the string would end
    // after its first byte.
    testing::writeFileBytes(file(".XTI"), std::string("\x01\x00\x01\x00\x01", 5));
    nav_.enterArea(doc, bluewave::readMixFor(file(".MIX"), "1").value());
    EXPECT_EQ(doc.position().currentIndex, 2) << "records 0 to 2 read, 3 unread";
}

} // namespace
} // namespace tarvelo::reading::test
