// Moving through a packet: first-unread positioning, next and previous
// message and area, the pseudo-areas, empty areas and empty packets.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>

#include "bluewave/doc_texts.h"
#include "reading/list_index.h"
#include "reading/messages.h"
#include "reading_fixture.h"

namespace tarvelo::reading::test {
namespace {

using bluewave::MixRecord;

// "P", "R" or the area number.
std::string where(const CTarveloDoc& doc)
{
    // The list flags are looked at before the area number, so a pseudo-area gives its letter
    // whatever number the position holds.
    const auto& pos = doc.position();
    return pos.personalList ? "P" : pos.repliesList ? "R" : pos.area.areaNumber();
}

// An area missing from .MIX fails the test by name but does not stop it; the caller goes on with
// an empty record.
MixRecord mixOf(const fs::path& mixFile, const std::string& area)
{
    const auto record = bluewave::readMixFor(mixFile, area);
    EXPECT_TRUE(record.has_value()) << area;
    return record.value_or(MixRecord{});
}

// --- first unread ---------------------------------------------------------------

struct FirstUnreadCase {
    const char* name;
    std::set<std::uint32_t> read;
    // Number n stands for "Sender n", who wrote the message at index n of area 1.
    std::set<int> filteredSenders;
    // Index in the area counted from 0; the message number is one higher.
    std::int32_t expected;
};

class FirstUnread : public ReadingTest, public ::testing::WithParamInterface<FirstUnreadCase> {};

// Entering an area looks for the first message that is neither read nor filtered and stands on the
// nearest unfiltered one before it. With nothing unfiltered before it, the position is that
// message itself.
TEST_P(FirstUnread, OpensOnTheMessageBeforeTheFirstUnreadUnfilteredOne)
{
    const FirstUnreadCase& c = GetParam();
    auto packet = packetWithAreas({"1", "2"});
    for (int i = 0; i < 10; ++i)
        packet.messages.push_back(message("1", "Subject " + std::to_string(i), "Sender " + std::to_string(i)));
    // This record follows area 1 in the packet and is unread. AllRead still expects 9, so the
    // search has to stop at the end of the area.
    packet.messages.push_back(message("2", "Other"));
    CTarveloDoc& doc = openPacket(packet);

    // Marks and filter must be in place before enterArea, which chooses the position from them.
    setRead(c.read);
    std::string lines;
    for (const int s : c.filteredSenders)
        lines += "SENDER " + std::to_string(s) + "\r\n";
    setFilter(settings::key::FromFilter, lines);

    nav_.enterArea(doc, mixOf(file(".MIX"), "1"));
    EXPECT_EQ(doc.position().currentIndex, c.expected);
    // Checks that the header was loaded for the message the index points to, not just that the
    // index moved.
    EXPECT_EQ(doc.position().header.msgNumber(), c.expected + 1);
}

// Both ends are included, so range(0, 4) holds five indexes; first above last gives an empty set.
std::set<std::uint32_t> range(std::uint32_t first, std::uint32_t last)
{
    std::set<std::uint32_t> s;
    for (std::uint32_t i = first; i <= last; ++i)
        s.insert(i);
    return s;
}

// PreviousFiltered: 5 is the first unread, 4 is filtered, so the position is 3.
// UnreadFilteredPassedOver: 3 and 4 do not count as unread, 5 does, and the way back from it
// passes both to reach 2. UnreadTailFiltered: no message qualifies as unread, so the last
// unfiltered one, 4, is taken. AllFiltered has no such message either and ends on the last of the
// area, 9.
INSTANTIATE_TEST_SUITE_P(
    Reading, FirstUnread,
    ::testing::Values(
        FirstUnreadCase{"FirstMessageUnread", {}, {}, 0},
        FirstUnreadCase{"FirstFiveRead", range(0, 4), {}, 4},
        FirstUnreadCase{"AllRead", range(0, 9), {}, 9},
        FirstUnreadCase{"AllFiltered", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
        FirstUnreadCase{"PreviousFiltered", range(0, 4), {4}, 3},
        FirstUnreadCase{"UnreadFilteredPassedOver", range(0, 2), {3, 4}, 2},
        FirstUnreadCase{"EveryEarlierFiltered", {}, {0, 1}, 2},
        FirstUnreadCase{"UnreadTailFiltered", range(0, 4), {5, 6, 7, 8, 9}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// An area bigger than one 4 KiB block of the status file: the walk to the
// first unread message reads on past that block, and a status file cut
// short leaves the messages past its end unread.
struct FarUnreadCase {
    const char* name;
    std::int32_t unread; // the one unread message, or -1
    // Length the status file is cut to. At two bytes a message, 4200 is the whole file for 2100
    // messages.
    std::size_t statusBytes;
    std::int32_t expected;
};

class FarFirstUnread : public ReadingTest, public ::testing::WithParamInterface<FarUnreadCase> {};

TEST_P(FarFirstUnread, ReadsTheStatusFileBeyondItsFirstBlock)
{
    // One 4096-byte block holds the status of 2048 messages, so the count must stay above that for
    // the cases past the first block to mean anything.
    constexpr std::int32_t kMessages = 2100;
    const FarUnreadCase& c = GetParam();
    auto packet = packetWithAreas({"1"});
    for (std::int32_t i = 0; i < kMessages; ++i)
        packet.messages.push_back(message("1", "Subject " + std::to_string(i)));
    CTarveloDoc& doc = openPacket(packet);

    // Zero bytes mean unread. The loop then marks every message but one as read, or all of them
    // when unread is -1, which matches no index.
    std::string status(kMessages * bluewave::XtiRecord::kSize, '\0');
    for (std::int32_t i = 0; i < kMessages; ++i)
        if (i != c.unread)
            status[std::size_t(i) * bluewave::XtiRecord::kSize] = static_cast<char>(bluewave::xti_flag::kRead);
    status.resize(c.statusBytes);
    testing::writeFileBytes(file(".XTI"), status);

    nav_.enterArea(doc, mixOf(file(".MIX"), "1"));
    EXPECT_EQ(doc.position().currentIndex, c.expected);
    EXPECT_EQ(doc.position().header.msgNumber(), c.expected + 1);
}

// In CutShortPastTheFirstBlock 4100 bytes cover messages 0 to 2049, so 2050 is the first unread
// and the position is 2049. With 2000 bytes the first unread is 1000 and the position 999.
INSTANTIATE_TEST_SUITE_P(
    Reading, FarFirstUnread,
    ::testing::Values(FarUnreadCase{"UnreadInTheFirstBlock", 3, 4200, 2},
                      FarUnreadCase{"UnreadPastTheFirstBlock", 2050, 4200, 2049},
                      FarUnreadCase{"AllRead", -1, 4200, 2099},
                      FarUnreadCase{"CutShortPastTheFirstBlock", -1, 4100, 2049},
                      FarUnreadCase{"CutShortInsideTheFirstBlock", -1, 2000, 999}),
    [](const auto& info) { return std::string(info.param.name); });

// --- next and previous message ---------------------------------------------------

class MessageMoves : public ReadingTest {
protected:
    // Area 1 gets six messages and area 2 three. "Sender n" wrote the message at index n, which
    // the labels show as number n + 1.
    CTarveloDoc& openTwoAreas()
    {
        auto packet = packetWithAreas({"1", "2"});
        for (int i = 0; i < 6; ++i)
            packet.messages.push_back(message("1", "S" + std::to_string(i), "Sender " + std::to_string(i)));
        for (int i = 0; i < 3; ++i)
            packet.messages.push_back(message("2", "T" + std::to_string(i)));
        return openPacket(packet);
    }
};

TEST_F(MessageMoves, FilteredMessagesArePassedOverInBothDirections)
{
    // Index 1 is message 2, and the filtered senders wrote messages 3 and 4. The move forward
    // therefore lands on 5 and the move back returns to 2.
    CTarveloDoc& doc = openTwoAreas();
    setFilter(settings::key::FromFilter, "sender 2\nSENDER 3\n");
    doc.showMessage(1);
    nav_.nextMessage(doc);
    EXPECT_EQ(label(doc), "1:5");
    nav_.previousMessage(doc);
    EXPECT_EQ(label(doc), "1:2");
}

TEST_F(MessageMoves, FilteredRunAtTheEndLeadsIntoTheNextArea)
{
    CTarveloDoc& doc = openTwoAreas();
    setFilter(settings::key::FromFilter, "Sender 4\nSender 5\n");
    // Message 4, with 5 and 6 filtered: nothing is left to stop on in area 1, though the list has
    // not ended.
    doc.showMessage(3);
    nav_.nextMessage(doc);
    EXPECT_EQ(label(doc), "2:1");
}

TEST_F(MessageMoves, FilteredRunAtTheEndWithoutJumpLeavesThePositionAlone)
{
    CTarveloDoc& doc = openTwoAreas();
    store_.set(settings::key::JumpAreas, 0);
    setFilter(settings::key::FromFilter, "Sender 4\nSender 5\n");
    doc.showMessage(3);
    nav_.nextMessage(doc);
    EXPECT_TRUE(prompter_.wasShown(text::LastMessageInArea));
    // The search runs over the filtered tail without finding a stop, and the index must not be
    // left there. The move back then confirms it by starting from index 3 and reaching message 3.
    EXPECT_EQ(doc.position().currentIndex, 3);
    nav_.previousMessage(doc);
    EXPECT_EQ(label(doc), "1:3");
}

struct ListEndCase {
    const char* name;
    bool forward;
    // Added to the document's title to make the list pass for a marked or search list.
    const char* titleSuffix;
    int jumpAreas;
    const char* expected;
    bool boxShown;
};

class ListEnd : public MessageMoves, public ::testing::WithParamInterface<ListEndCase> {};

TEST_P(ListEnd, JumpsToTheNeighbourAreaOrSaysSo)
{
    const ListEndCase& c = GetParam();
    CTarveloDoc& doc = openTwoAreas();
    store_.set(settings::key::JumpAreas, c.jumpAreas);
    // Only the title changes; the list and the area stay the same. The cases with a suffix thus
    // require the moves to go by the title when they decide whether to leave the list.
    doc.setTitle(doc.title() + c.titleSuffix);
    // With everything unread, an area is entered on its first message. PreviousJumps therefore
    // lands on 1:1, not on the last message of area 1.
    setRead({});
    if (c.forward) {
        doc.showMessage(5);
        nav_.nextMessage(doc);
    } else {
        nav_.enterArea(doc, mixOf(file(".MIX"), "2"));
        // Going back reaches the end of the list only from index 0; from a later message the case
        // would test an ordinary move.
        ASSERT_EQ(doc.position().currentIndex, 0);
        nav_.previousMessage(doc);
    }
    EXPECT_EQ(label(doc), c.expected);
    const auto boxText = c.forward ? text::LastMessageInArea : text::FirstMessageInArea;
    EXPECT_EQ(prompter_.wasShown(boxText), c.boxShown);
}

INSTANTIATE_TEST_SUITE_P(
    Reading, ListEnd,
    ::testing::Values(
        // The area entered stands on the message before its first unread one.
        ListEndCase{"NextJumps", true, "", 1, "2:1", false},
        ListEndCase{"NextWithoutJump", true, "", 0, "1:6", true},
        ListEndCase{"NextInMarked", true, "  (Marked)", 1, "1:6", true},
        ListEndCase{"NextInSearchResults", true, "  (Search Results)", 1, "1:6", true},
        ListEndCase{"PreviousJumps", false, "", 1, "1:1", false},
        ListEndCase{"PreviousWithoutJump", false, "", 0, "2:1", true},
        ListEndCase{"PreviousInMarked", false, "  (Marked)", 1, "2:1", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the area cycle -------------------------------------------------------------

struct CycleCase {
    const char* name;
    bool forward;
    int wrap;
    // Number of replies written; with 0 the cycle leaves the Replies area out.
    int replies;
    // Whether area 2 holds a message to the user, which brings the Personal list into the cycle.
    bool personal;
    const char* start;
    const char* expected; // where each move lands, blank-separated
    int boxes;            // "Last Area" / "First Area" shown
};

class AreaCycle : public ReadingTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(AreaCycle, VisitsAreasAndPseudoAreasInOrder)
{
    const CycleCase& c = GetParam();
    auto packet = packetWithAreas({"1", "2", "3"});
    for (const char* a : {"1", "2", "3"}) {
        packet.messages.push_back(message(a, "First"));
        // Comparing the first character is enough while the area numbers have one digit.
        packet.messages.push_back(message(a, "Second", "Bob", c.personal && *a == '2' ? "John Doe" : "All"));
    }
    CTarveloDoc& doc = openPacket(packet);
    store_.set(settings::key::WrapAreas, c.wrap);
    writeReplies(doc, c.replies);
    // With mail to the user the packet opens in the Personal list, so the starting area is entered
    // explicitly.
    nav_.enterArea(doc, mixOf(file(".MIX"), c.start));

    std::istringstream expected(c.expected);
    std::vector<std::string> want, got;
    // The expected string also sets the number of moves: one move is made for each word in it.
    for (std::string w; expected >> w;) {
        want.push_back(w);
        c.forward ? nav_.nextArea(doc) : nav_.previousArea(doc);
        got.push_back(where(doc));
    }
    EXPECT_EQ(got, want);
    const auto boxText = c.forward ? text::LastArea : text::FirstArea;
    const auto texts = prompter_.texts();
    // Counted exactly, so a box shown once too often fails as well as a missing one.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(boxText)), c.boxes);
}

// Forwards the order is areas, Replies, Personal, first area; an empty pseudo-area is passed over.
// Backwards from the first area only Personal is tried, and Replies is reached from there. In
// BackwardRepliesOnlyNotFromAnArea there is no personal mail, so area 1 leads straight to 3
// although replies exist. In ForwardWithoutWrap the first move reaches 3 and the other two stay
// there, each showing a box.
INSTANTIATE_TEST_SUITE_P(
    Reading, AreaCycle,
    ::testing::Values(
        CycleCase{"ForwardThroughRepliesAndPersonal", true, 1, 2, true, "1", "2 3 R P 1 2", 0},
        CycleCase{"ForwardStraightRound", true, 1, 0, false, "1", "2 3 1 2", 0},
        CycleCase{"ForwardRepliesOnly", true, 1, 2, false, "2", "3 R 1", 0},
        CycleCase{"ForwardPersonalOnly", true, 1, 0, true, "3", "P 1", 0},
        CycleCase{"ForwardWithoutWrap", true, 0, 2, true, "2", "3 3 3", 2},
        CycleCase{"BackwardThroughPersonalAndReplies", false, 1, 2, true, "3", "2 1 P R 3 2", 0},
        CycleCase{"BackwardStraightRound", false, 1, 0, false, "3", "2 1 3", 0},
        CycleCase{"BackwardPersonalWithoutReplies", false, 1, 0, true, "1", "P 3", 0},
        CycleCase{"BackwardRepliesOnlyNotFromAnArea", false, 1, 2, false, "1", "3", 0},
        CycleCase{"BackwardWithoutWrap", false, 0, 2, true, "1", "1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingTest, LastAreaKeepsTheMessageAndNextMessageGoesOnFromIt)
{
    auto packet = packetWithAreas({"1", "2"});
    packet.messages = {message("1", "A"), message("2", "B"), message("2", "C"), message("2", "D")};
    CTarveloDoc& doc = openPacket(packet);
    nav_.enterArea(doc, mixOf(file(".MIX"), "2"));
    // Moved off the first message, so that entering area 2 again by mistake would show in the
    // label.
    doc.showMessage(1);
    nav_.nextArea(doc);
    EXPECT_TRUE(prompter_.wasShown(text::LastArea));
    EXPECT_EQ(label(doc), "2:2");
    nav_.nextMessage(doc);
    EXPECT_EQ(label(doc), "2:3");
}

TEST_F(ReadingTest, PseudoAreasShowTheirListsAndKeepTheirFields)
{
    auto packet = packetWithAreas({"1", "2"});
    packet.messages = {message("1", "A"), message("2", "B", "Bob", "John Doe"), message("2", "C")};
    CTarveloDoc& doc = openPacket(packet);
    // Mail to the user: the packet opens in the Personal list.
    EXPECT_EQ(label(doc), "P:1");
    // area describes the list, here one message long, while areaInfo keeps the real area the
    // message came from.
    EXPECT_EQ(doc.position().area.total(), 1);
    EXPECT_EQ(doc.position().areaInfo.areaNumber(), "2");

    writeReplies(doc, 3);
    nav_.enterRepliesArea(doc);
    // A reference, not a copy: the last check reads the position after nextMessage through it.
    const auto& pos = doc.position();
    EXPECT_TRUE(pos.repliesList);
    EXPECT_EQ(pos.area.total(), 3);
    EXPECT_EQ(pos.header.subject(), "Reply 1");
    nav_.nextMessage(doc);
    EXPECT_EQ(pos.header.subject(), "Reply 2");
}

// --- empty areas and packets -------------------------------------------------------

class EmptyAreas : public ReadingTest {
protected:
    // Areas 1 and 3 have messages; .MIX also lists the given empty areas.
    CTarveloDoc& openWithEmpty(const std::vector<std::string>& mixOrder)
    {
        auto packet = packetWithAreas({"1", "2", "3", "4"});
        packet.messages = {message("1", "A"), message("1", "B"), message("3", "C")};
        // The packet is written first because its .MIX supplies the real records, and the new .MIX
        // must be in place before open reads it.
        write(packet);
        const auto mix = bluewave::readMix(file(".MIX"));
        std::vector<MixRecord> records;
        for (const std::string& n : mixOrder) {
            // An area without a record in .MIX keeps this one, which has just its number and so
            // counts as empty. A record that is found replaces it whole.
            MixRecord r;
            r.setAreaNumber(n);
            if (const auto at = bluewave::findMix(mix, n))
                r = mix[*at];
            records.push_back(r);
        }
        EXPECT_TRUE(bluewave::writeMix(file(".MIX"), records));
        return open();
    }
};

TEST_F(EmptyAreas, AreNeverStoppedOn)
{
    // Areas 2 and 4 are empty, one between the others and one at the end, so both directions have
    // to skip in the middle and on wrapping.
    CTarveloDoc& doc = openWithEmpty({"1", "2", "3", "4"});
    store_.set(settings::key::WrapAreas, 1);
    EXPECT_EQ(where(doc), "1");
    nav_.nextArea(doc);
    EXPECT_EQ(where(doc), "3");
    nav_.nextArea(doc);
    EXPECT_EQ(where(doc), "1");
    nav_.previousArea(doc);
    EXPECT_EQ(where(doc), "3");
    nav_.previousArea(doc);
    EXPECT_EQ(where(doc), "1");
}

TEST_F(EmptyAreas, OnlyNonEmptyAreaLandsOnTheFirstRecord)
{
    CTarveloDoc& doc = openWithEmpty({"2", "3", "4"});
    // Area 2 comes first in .MIX but is empty, so the packet opens on 3.
    ASSERT_EQ(where(doc), "3");
    // The first record has no messages: the list stays and shows its first entry.
    nav_.nextArea(doc);
    EXPECT_EQ(label(doc), "3:1");
    EXPECT_TRUE(prompter_.texts().empty());
}

TEST_F(ReadingTest, PacketWithoutMessagesShowsTheEmptyAreaTextAndLeavesRepliesToIt)
{
    CTarveloDoc& doc = openPacket(packetWithAreas({"1", "2"}));
    EXPECT_EQ(doc.messageText(), bluewave::text::EmptyArea);
    EXPECT_EQ(doc.position().area.total(), 0);
    // An empty list is always at its end; without wrapping no area follows.
    nav_.nextMessage(doc);
    // The whole list is compared: the move goes on to the area change, and only that one speaks,
    // with no box about the last message.
    EXPECT_EQ(prompter_.texts(), std::vector<std::string>{std::string(text::LastArea)});

    store_.set(settings::key::WrapAreas, 1);
    writeReplies(doc, 1);
    nav_.nextArea(doc);
    EXPECT_EQ(label(doc), "R:1");
    // No personal mail and no area with messages follow the replies, so the position falls back to
    // the empty state it opened with. The flags and the text must be reset along with it.
    nav_.nextArea(doc);
    const auto& pos = doc.position();
    EXPECT_FALSE(pos.repliesList);
    EXPECT_FALSE(pos.personalList);
    EXPECT_EQ(pos.area.total(), 0);
    EXPECT_EQ(pos.areaInfo.areaNumber(), "");
    EXPECT_EQ(doc.messageText(), bluewave::text::EmptyArea);
}

// --- a packet read from end to end --------------------------------------------------

TEST_F(ReadingTest, PacketReadFromEndToEnd)
{
    // Area 3 gets no message and must not turn up in the walk.
    auto packet = packetWithAreas({"1", "2", "3"});
    packet.messages = {message("1", "One"), message("1", "Two"), message("1", "Three"),
                       message("2", "Four"), message("2", "Five", "Bob", "John Doe")};
    CTarveloDoc& doc = openPacket(packet);
    store_.set(settings::key::WrapAreas, 1);
    writeReplies(doc, 1);

    std::vector<std::string> got;
    // Takes a member function of Navigator, so that every kind of move is recorded the same way.
    const auto step = [&](auto move) {
        (nav_.*move)(doc);
        got.push_back(label(doc));
    };
    got.push_back(label(doc));
    // Eight moves forward run through both areas and both pseudo-areas and end on 1:3. Five back
    // lead from there to 2:2, where the area moves start.
    for (int i = 0; i < 8; ++i)
        step(&Navigator::nextMessage);
    for (int i = 0; i < 5; ++i)
        step(&Navigator::previousMessage);
    step(&Navigator::nextArea);
    step(&Navigator::previousArea);
    step(&Navigator::previousArea);

    // The number after the colon is the message's own: P:2 is message 2 of area 2, though the
    // Personal list has one entry. Area 1 is first entered on 1:1 and the second time on 1:3,
    // because the moves themselves have marked its messages read.
    const std::vector<std::string> want = {
        "P:2",                         // opened on the mail to the user
        "1:1", "1:2", "1:3",           // first area, nothing read yet
        "2:1", "2:2",                  // the next one
        "R:1", "P:2",                  // wrapped through the pseudo-areas
        "1:3",                         // all read: the last message
        "1:2", "1:1",                  // back
        "P:2", "R:1", "2:2",           // backwards through the pseudo-areas
        "R:1",                         // last area forwards: the replies
        "2:2", "1:3"};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(prompter_.texts().empty());
}

} // namespace
} // namespace tarvelo::reading::test
