// The special list windows, the Replies list's Messages List, the entry
// points into reply writing and the command states.

#include <gtest/gtest.h>

#include "bluewave/doc_texts.h"
#include "reading/commands.h"
#include "reading/list_index.h"
#include "reading/messages.h"
#include "reading/sorting.h"
#include "reading_fixture.h"

namespace tarvelo::reading::test {
namespace {

// Keeps the hints a document sends to its views, in order. The document refers to the view, so it
// has to be removed before it goes out of scope.
class HintLog final : public platform::ViewSink {
public:
    void onUpdate(platform::Document&, int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// Opens a packet of three messages, two in area 1 and one in area 2. The flag decides whether the
// last two are addressed to the user; one of them has the name in lower case, which must count as
// well.
class ListWindows : public ReadingTest {
protected:
    CTarveloDoc& openMixed(bool personal)
    {
        auto packet = packetWithAreas({"1", "2"});
        packet.messages = {message("1", "One"), message("1", "Two", "Bob", personal ? "John Doe" : "All"),
                           message("2", "Three", "Bob", personal ? "john doe" : "All")};
        return openPacket(packet);
    }
};

TEST_F(ListWindows, ReadPersonalOpensThePersonalList)
{
    CTarveloDoc& doc = openMixed(true);
    // A packet with mail to the user opens in the Personal list, so the document is moved to area
    // 2 first. The new window then has to find the list by itself.
    nav_.enterArea(doc, bluewave::readMixFor(file(".MIX"), "2").value());
    CTarveloDoc* window = nav_.readPersonal(doc);
    ASSERT_NE(window, nullptr);
    const auto& pos = window->position();
    EXPECT_TRUE(pos.personalList);
    EXPECT_FALSE(pos.repliesList);
    EXPECT_EQ(pos.area.total(), 2);
    EXPECT_EQ(window->title(), doc.title());
    // The list begins with "Two", the second message of its area, which is why the number is 2 and
    // not 1.
    EXPECT_EQ(label(*window), "P:2");
    EXPECT_EQ(testing::readFileBytes(window->listIndexFile()),
              testing::readFileBytes(packetDir_ / "Personal.Idx"));
}

TEST_F(ListWindows, EmptyPersonalAndRepliesListsOpenNothing)
{
    CTarveloDoc& doc = openMixed(false);
    EXPECT_EQ(nav_.readPersonal(doc), nullptr);
    EXPECT_EQ(nav_.moveToReplies(doc), nullptr);
    // Each request gives its own notice, and the exact comparison also proves that no other was
    // shown.
    EXPECT_EQ(prompter_.texts(), (std::vector<std::string>{std::string(text::NoPersonalMail),
                                                          std::string(text::NoRepliesFound)}));
    EXPECT_TRUE(host_.opened.empty());
}

TEST_F(ListWindows, MoveToRepliesOpensTheStoredReplies)
{
    CTarveloDoc& doc = openMixed(false);
    writeReplies(doc, 2);
    CTarveloDoc* window = nav_.moveToReplies(doc);
    ASSERT_NE(window, nullptr);
    const auto& pos = window->position();
    EXPECT_TRUE(pos.repliesList);
    EXPECT_FALSE(pos.personalList);
    EXPECT_EQ(pos.area.total(), 2);
    // The window opens on the first stored reply, and the total counts the replies, not the
    // packet's messages.
    EXPECT_EQ(pos.header.subject(), "Reply 1");
    nav_.nextMessage(*window);
    EXPECT_EQ(pos.header.subject(), "Reply 2");
}

TEST_F(ListWindows, MarkedWindowStepsThroughTheMarkedMessagesOnly)
{
    CTarveloDoc& doc = openMixed(false);
    const fs::path marked = packetDir_ / "marked.lst";
    // With records of 186 bytes these offsets name the second message and then the first. The
    // reversed order shows that the window follows the list and not the packet.
    testing::writeFileBytes(marked, encodeOffsets(std::vector<std::uint32_t>{186, 0}));
    CTarveloDoc* window = nav_.openMarkedWindow(doc, marked);
    ASSERT_NE(window, nullptr);
    // Opening the window uses up the list file, so a caller must not count on it afterwards.
    EXPECT_FALSE(fs::exists(marked));
    EXPECT_EQ(window->title(), doc.title() + "  (Marked)");
    const auto& pos = window->position();
    EXPECT_EQ(pos.area.total(), 2);
    // None of these messages is addressed to the user. In a marked window the personal count is
    // simply the number of marked messages.
    EXPECT_EQ(pos.area.personal(), 2);
    EXPECT_EQ(pos.area.areaNumber(), "1");
    EXPECT_EQ(pos.header.subject(), "Two");
    nav_.nextMessage(*window);
    EXPECT_EQ(pos.header.subject(), "One");
    nav_.nextMessage(*window);
    EXPECT_TRUE(prompter_.wasShown(text::LastMessageInArea));
    // Stepping past the end keeps the last marked message on screen, although area 2 has another
    // one.
    EXPECT_EQ(pos.header.subject(), "One");
}

// Marked from the Personal list: the messages come from several areas.
TEST_F(ListWindows, MarkedMessagesOfSeveralAreasShowTheirOwnArea)
{
    CTarveloDoc& doc = openMixed(true);
    nav_.enterArea(doc, bluewave::readMixFor(file(".MIX"), "1").value());
    const fs::path marked = packetDir_ / "marked.lst";
    // Offset 372 is the third record, "Three" in area 2, and 186 is "Two" in area 1.
    testing::writeFileBytes(marked, encodeOffsets(std::vector<std::uint32_t>{372, 186}));
    CTarveloDoc* window = nav_.openMarkedWindow(doc, marked);
    ASSERT_NE(window, nullptr);
    const auto& pos = window->position();
    EXPECT_EQ(pos.header.subject(), "Three");
    EXPECT_EQ(label(*window), "2:1");
    // The window was opened from area 1, so this title can only come from the message shown. The
    // total still counts the marked messages, as area 2 itself has just one.
    EXPECT_EQ(pos.areaInfo.title(), "Area 2");
    EXPECT_EQ(pos.area.total(), 2);
    nav_.nextMessage(*window);
    EXPECT_EQ(label(*window), "1:2");
    EXPECT_EQ(pos.areaInfo.title(), "Area 1");
    showListEntry(*window, 0);
    // Jumping straight to an entry must switch the area just as stepping does.
    EXPECT_EQ(label(*window), "2:1");
}

TEST_F(ListWindows, MessagesListInRepliesShowsTheChosenReply)
{
    CTarveloDoc& doc = openMixed(false);
    writeReplies(doc, 3);
    nav_.enterRepliesArea(doc);
    host_.repliesAnswer = {true, 3};
    EXPECT_TRUE(nav_.execute(doc, command::kMessagesList));
    EXPECT_EQ(host_.dialogCalls.back(), (std::pair<std::uint32_t, std::int32_t>{3, 0}));
    // The dialog's answer counts replies from one while the position counts from zero, so the
    // answer 3 leads to index 2.
    EXPECT_EQ(doc.position().currentIndex, 2);
    EXPECT_EQ(doc.position().header.subject(), "Reply 3");

    // Every reply deleted in the dialog: the list shows it is empty.
    fs::remove(doc.replyFile(".UPL"));
    HintLog views;
    // The view is added only now, so the log holds just what the emptied list sends: the
    // new-message hint and then 0.
    doc.addView(views);
    host_.repliesAnswer = {false, 0};
    nav_.messageListInReplies(doc);
    EXPECT_EQ(doc.messageText(), bluewave::text::EmptyArea);
    EXPECT_EQ(doc.position().header.subject(), "");
    EXPECT_EQ(doc.position().areaInfo.title(), "");
    EXPECT_EQ(views.hints, (std::vector<int>{bluewave::kHintNewMessage, 0}));
    doc.removeView(views);

    // Outside a Replies list Messages / List is the gui's Messages dialog.
    nav_.enterArea(doc, bluewave::readMixFor(file(".MIX"), "1").value());
    // A false result means the command was not carried out here and is left to the caller.
    EXPECT_FALSE(nav_.execute(doc, command::kMessagesList));
}

TEST_F(ListWindows, EntryPointsReachTheHost)
{
    CTarveloDoc& doc = openMixed(false);
    // The mark is cleared first, so that finding it set afterwards proves the reply commands did
    // it.
    doc.setModified(false);
    EXPECT_TRUE(nav_.execute(doc, command::kMessageEnter));
    EXPECT_TRUE(nav_.execute(doc, command::kMessageReply));
    EXPECT_TRUE(doc.isModified());
    writeReplies(doc, 2);
    nav_.enterRepliesArea(doc);
    nav_.nextMessage(doc);
    nav_.enter(doc);
    ASSERT_EQ(host_.replyWindows.size(), 3u);
    EXPECT_EQ(host_.replyWindows[0].mode, ReplyMode::NewMessage);
    EXPECT_EQ(host_.replyWindows[1].mode, ReplyMode::Reply);
    EXPECT_EQ(host_.replyWindows[2].mode, ReplyMode::StoredReply);
    // One step on from the first reply stands on the second, and the stored reply is counted from
    // one.
    EXPECT_EQ(host_.replyWindows[2].storedReply, 2u);

    nav_.execute(doc, command::kPageDown);
    nav_.execute(doc, command::kPageUp);
    EXPECT_EQ(host_.scrolls, (std::vector<ScrollPage>{ScrollPage::Down, ScrollPage::Up}));
    nav_.execute(doc, command::kNewWindow);
    EXPECT_EQ(host_.opened.size(), 1u);
    EXPECT_FALSE(nav_.execute(doc, command::kFind)) << "the Find dialog is the gui's";
}

TEST_F(ListWindows, SortCommandsSetTheModeAndItsCheckMark)
{
    CTarveloDoc& doc = openMixed(false);
    const std::pair<int, int> commands[] = {{command::kSortNumber, kSortNumber},
                                            {command::kSortTo, kSortTo},
                                            {command::kSortFrom, kSortFrom},
                                            {command::kSortSubject, kSortSubject}};
    for (const auto& [id, mode] : commands) {
        EXPECT_TRUE(nav_.execute(doc, id));
        EXPECT_EQ(doc.position().sortMode, mode);
        // All four commands are checked after each choice, so a check mark left on the previous
        // mode is caught as well as a missing one.
        for (const auto& [other, otherMode] : commands)
            EXPECT_EQ(commandState(doc, other)->checked, other == id) << id << " " << other;
    }
}

TEST_F(ListWindows, CommandStatesFollowTheFilesAndTheList)
{
    CTarveloDoc& doc = openMixed(false);
    // A command without a state makes value() throw, so a missing entry fails the test and is not
    // taken for a disabled one.
    const auto enabled = [&](int id) { return commandState(doc, id).value().enabled; };

    EXPECT_TRUE(enabled(command::kRequestFiles));
    EXPECT_TRUE(enabled(command::kOfflineConfig));
    EXPECT_FALSE(enabled(command::kRebuildIndices));
    // Next message has no state of its own here, which is different from being disabled.
    EXPECT_FALSE(commandState(doc, command::kNextMessage).has_value());

    EXPECT_TRUE(enabled(command::kMessageReply));
    EXPECT_EQ(commandState(doc, command::kMessageEnter)->text, "&Enter\tCtrl+E");

    // Personal.Idx (or a QWK Personal.ndx) decides Areas / Personal.
    EXPECT_TRUE(enabled(command::kReadPersonal));
    fs::remove(packetDir_ / "Personal.Idx");
    EXPECT_FALSE(enabled(command::kReadPersonal));
    testing::writeFileBytes(packetDir_ / "PERSONAL.NDX", "");
    EXPECT_TRUE(enabled(command::kReadPersonal));

    // A .UPL with its header only: something to save, no replies to move to.
    EXPECT_FALSE(enabled(command::kSaveReplies));
    writeReplies(doc, 0);
    EXPECT_TRUE(enabled(command::kSaveReplies));
    EXPECT_FALSE(enabled(command::kMoveToReplies));
    writeReplies(doc, 1);
    EXPECT_TRUE(enabled(command::kMoveToReplies));

    nav_.enterRepliesArea(doc);
    EXPECT_FALSE(enabled(command::kMessageReply));
    // In the Replies list the same command edits the stored reply, so its caption changes while
    // the shortcut stays.
    EXPECT_EQ(commandState(doc, command::kMessageEnter)->text, "&Edit\tCtrl+E");

    nav_.enterArea(doc, bluewave::readMixFor(file(".MIX"), "1").value());
    // The status file is emptied while the area is already open. The state is worked out from the
    // file at each call, so Reply is disabled at once.
    testing::writeFileBytes(file(".XTI"), "");
    EXPECT_FALSE(enabled(command::kMessageReply));
}

} // namespace
} // namespace tarvelo::reading::test
