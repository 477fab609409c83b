// The Areas dialog's list: building .AL0/.AL1 once and reusing them, the
// entry chosen, and the QMAIL Add/Drop requests.

#include <gtest/gtest.h>

#include "bluewave/doc_files.h"
#include "bluewave/doc_texts.h"
#include "reading/area_list.h"
#include "reading_fixture.h"
#include "upload/upl_file.h"

namespace tarvelo::reading::test {
namespace {

using Texts = std::vector<std::string>;

// Builds the sample packet each test opens and flattens a filled list into plain strings, so that
// one comparison covers the order, the names and the counts of the rows.
class AreaListTest : public ReadingTest {
protected:
    // Areas 1, 2, 3 and 12; mail in 1 (one to the user) and 3, none in 2 and 12.
    CTarveloDoc& openSample()
    {
        forge::Packet p = packetWithAreas({"1", "2", "3", "12"});
        p.messages = {message("1", "Hello"), message("1", "For you", "Bob", "John Doe"),
                      message("3", "Third")};
        return openPacket(p);
    }

    static Texts texts(const AreaList& list)
    {
        Texts out;
        for (std::int32_t i = 0; i < list.count(); ++i)
            out.push_back(list.itemText(i));
        return out;
    }
};

TEST_F(AreaListTest, BuiltOnFirstUseThenReusedWithOnlyTheRepliesCountRefreshed)
{
    CTarveloDoc& doc = openSample();
    setRead({});
    AreaList list(areaListSourceOf(doc));
    ASSERT_TRUE(list.fill(false));
    // The message "For you" is addressed to John Doe, so it counts once under Personal and once
    // more in Area 1, whose total of 2 also takes in "Hello". Areas 2 and 12 hold no mail and get
    // no row.
    const Texts withMail{"R\tReplies\t0 total\t0 personal\t",
                         "P\tPersonal Messages\t1 total\t1 personal\t",
                         "1\tArea 1\t2 total\t1 personal\t", "3\tArea 3\t1 total\t0 personal\t"};
    EXPECT_EQ(texts(list), withMail);
    const std::string before = testing::readFileBytes(file(".Al0"));

    // Show All Areas: its own file, every area.
    AreaList all(areaListSourceOf(doc));
    ASSERT_TRUE(all.fill(true));
    // Two fixed entries, Replies at 0 and Personal at 1, come before the four areas. Area 2 is
    // therefore entry 3 and Area 12 entry 5.
    EXPECT_EQ(all.count(), 6);
    EXPECT_EQ(all.itemText(3), "2\tArea 2\t0 total\t0 personal\t");
    EXPECT_EQ(all.itemText(5), "12\tArea 12\t0 total\t0 personal\t");

    // A second opening reads the file it made: a changed .INF does not show,
    // only the Replies entry follows the stored replies.
    fs::remove(file(".INF"));
    writeReplies(doc, 2);
    AreaList again(areaListSourceOf(doc));
    ASSERT_TRUE(again.fill(false));
    Texts expected = withMail;
    expected[0] = "R\tReplies\t2 total\t0 personal\t";
    EXPECT_EQ(texts(again), expected);
    // The first 81 bytes are left out because the refreshed Replies count may change there. From
    // offset 81 on, the file must be byte for byte what the first fill wrote.
    EXPECT_EQ(testing::readFileBytes(file(".Al0")).substr(81), before.substr(81));

}

TEST_F(AreaListTest, WithoutAStatusFileEveryAreaIsListed)
{
    CTarveloDoc& doc = openSample();
    fs::remove(file(".XTI"));
    AreaList list(areaListSourceOf(doc));
    ASSERT_TRUE(list.fill(false));
    // The same fill(false) gives four rows while the status file is present. Without that file the
    // areas with no mail are kept too: 2 fixed entries and 4 areas.
    EXPECT_EQ(list.count(), 6);
}

TEST_F(AreaListTest, TheWindowsAreaIsSelectedByTitle)
{
    CTarveloDoc& doc = openSample();
    setRead({});
    struct Case {
        bool personal, replies;
        std::string title;
        std::int32_t expected;
    };
    // The expected values are indexes into the short list: 0 Replies, 1 Personal, 2 Area 1, 3 Area
    // 3. The two list flags select their own entries, and a title that is unknown or empty falls
    // back to entry 1.
    for (const Case& c : {Case{false, false, "Area 3", 3}, Case{true, false, "", 1},
                          Case{false, true, "", 0}, Case{false, false, "Gone", 1},
                          Case{false, false, "", 1}}) {
        // The source is taken anew for each case and its flags and title are overwritten, so
        // neither the list the document opened in nor an earlier case can decide the selection.
        AreaListSource source = areaListSourceOf(doc);
        source.personalList = c.personal;
        source.repliesList = c.replies;
        source.currentTitle = c.title;
        AreaList list(source);
        EXPECT_EQ(list.fill(false), c.expected) << c.title;
    }
}

TEST_F(AreaListTest, ChoosingAnEntryEntersIt)
{
    CTarveloDoc& doc = openSample();
    setRead({});
    AreaList list(areaListSourceOf(doc));
    ASSERT_TRUE(list.fill(true));

    // Personal: the count comes from Personal.Idx, not from the list.
    testing::writeFileBytes(doc.packetDirectory() / "Personal.Idx", std::string(8, '\0'));
    // Eight bytes are two index entries of four bytes each, so the chosen area must report 2
    // messages although the row was built with 1.
    const auto personal = list.choose(1);
    ASSERT_TRUE(personal);
    EXPECT_EQ(personal->kind, AreaList::Kind::Personal);
    EXPECT_EQ(personal->area.total(), 2);
    EXPECT_EQ(personal->info.title(), "Personal");

    const auto third = list.choose(4);
    ASSERT_TRUE(third);
    // The window moves in this step, which takes over the area and the title that choose returned.
    // Entry 4 of the full list is Area 3, hence the label of its first message.
    enterChosenArea(nav_, doc, *third);
    EXPECT_EQ(label(doc), "3:1");

    // Area 2 has no .MIX record: an empty area under its .INF title.
    const auto empty = list.choose(3);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->area.total(), 0);
    enterChosenArea(nav_, doc, *empty);
    EXPECT_EQ(doc.position().areaInfo.title(), "Area 2");
    EXPECT_EQ(doc.messageText(), std::string(bluewave::text::EmptyArea));

    // The six entries have the indexes 0 to 5, so 6 is the first one past the end and must yield
    // no choice.
    EXPECT_FALSE(list.choose(6));
}

TEST_F(AreaListTest, AddAndDropWriteQmailRequests)
{
    CTarveloDoc& doc = openSample();
    setRead({});
    AreaList list(areaListSourceOf(doc));
    ASSERT_TRUE(list.fill(true));
    // The requests below name the area by its row, so this makes sure that row 5 really is area 12
    // before anything is written.
    ASSERT_EQ(list.itemText(5).substr(0, 3), "12\t");
    const fs::path upl = doc.replyDirectory() / "DEMO.Upl";
    ASSERT_FALSE(fs::exists(upl));

    ASSERT_TRUE(list.requestQmail(5, true, doc.infHeader(), 1000));
    ASSERT_TRUE(list.requestQmail(5, false, doc.infHeader(), 2000));

    // The first request has to create the .Upl, and the second has to append to it: both records
    // are read back, in the order they were made.
    const auto replies = upload::readReplies(upl);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].from(), "John Doe");
    EXPECT_EQ(replies[0].to(), "QMAIL");
    EXPECT_EQ(replies[0].subject(), "ADD");
    EXPECT_EQ(replies[0].msgAttr(), 6);
    EXPECT_EQ(replies[0].date(), 1000u);
    EXPECT_EQ(replies[0].echoTag(), "TAG12");
    // The file name joins the area number to a running extension. 12.001 is taken by the ADD
    // request, so the DROP request after it gets 12.002.
    EXPECT_EQ(replies[0].fileName(), "12.001");
    EXPECT_EQ(replies[1].subject(), "DROP");
    EXPECT_EQ(replies[1].fileName(), "12.002");
    EXPECT_EQ(bluewave::docfile::regularFileSize(doc.replyDirectory() / "12.001"), 0u);
    EXPECT_FALSE(list.requestQmail(9, true, doc.infHeader(), 0));
    // no DOOR.ID: the board is not known to refuse either
    EXPECT_TRUE(list.boardAccepts(true));
    EXPECT_TRUE(list.boardAccepts(false));
}

TEST_F(AreaListTest, DoorIdNamesTheReceiverAndTheCommandsTheBoardTakes)
{
    CTarveloDoc& doc = openSample();
    setRead({});
    // The only CONTROLTYPE line is ADD, so the board accepts Add and refuses Drop. With no DOOR.ID
    // at all, both count as accepted.
    testing::writeFileBytes(doc.packetDirectory() / "door.id",
                            "DOOR = SBBS\r\nCONTROLNAME = SBBS\r\nCONTROLTYPE = ADD\r\n");
    AreaList list(areaListSourceOf(doc));
    ASSERT_TRUE(list.fill(true));
    EXPECT_TRUE(list.boardAccepts(true));
    EXPECT_FALSE(list.boardAccepts(false));
    ASSERT_TRUE(list.requestQmail(5, true, doc.infHeader(), 1000));
    const auto replies = upload::readReplies(doc.replyDirectory() / "DEMO.Upl");
    ASSERT_EQ(replies.size(), 1u);
    // The name given in door.id takes the place of QMAIL, which is the receiver when the packet
    // has no such file.
    EXPECT_EQ(replies[0].to(), "SBBS");
    EXPECT_EQ(replies[0].subject(), "ADD");
}

} // namespace
} // namespace tarvelo::reading::test
