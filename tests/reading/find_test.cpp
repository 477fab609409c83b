// Find: what matches, the history it keeps, and the Search Results window.

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "reading/find.h"
#include "reading/list_index.h"
#include "reading/messages.h"
#include "reading_fixture.h"

namespace tarvelo::reading::test {
namespace {

using bluewave::FtiRecord;

// Turns .FTI offsets into record positions so that expectations can be written as small numbers.
// With records of 186 bytes, offset 372 is position 2, the third message.
std::vector<std::uint32_t> positions(const std::vector<std::uint32_t>& offsets)
{
    std::vector<std::uint32_t> out;
    for (const std::uint32_t o : offsets)
        out.push_back(o / FtiRecord::kSize);
    return out;
}

// The packet's messages take positions 0 to 3 in area 1 and 4 in area 2. The tests name them by
// these positions.
class FindTest : public ReadingTest {
protected:
    CTarveloDoc& openFindPacket()
    {
        auto packet = packetWithAreas({"1", "2"});
        // The arguments of message run area, subject, sender, receiver, text. "John" stands in the
        // sender of the first message and the receiver of the second, and "fox" in the text of the
        // second and the subject of the third, so a search in the wrong field gives a different
        // result.
        packet.messages = {
            message("1", "Hello world", "John Doe", "All", "nothing to see"),
            message("1", "Meeting", "Alice", "Johnny B", "the quick brown fox"),
            message("1", "re: fox hunt", "Bob", "All", "none"),
            message("1", "\x8Erger", "Carol", "All", "plain"),
            // Far beyond the 16 bits the old search read of a text length.
            message("2", "Long", "Dave", "All", std::string(70000, 'x') + "needle"),
        };
        return openPacket(packet);
    }
};

// One search and its outcome. The attributes are find_in flags joined by OR, and expected holds
// record positions, not the offsets findMatches returns.
struct FindCase {
    const char* name;
    const char* phrase; // UTF-8, as the dialog gives it
    int attributes;
    std::vector<std::uint32_t> expected;
};

// The packet comes from FindTest, which is an ordinary fixture, so the parameter has to be added
// through WithParamInterface.
class FindMatches : public FindTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindMatches, TestsTheChosenFieldsForThePhrase)
{
    const FindCase& c = GetParam();
    CTarveloDoc& doc = openFindPacket();
    // The packet's text is in code page 437, so the phrase must be converted from UTF-8 first or a
    // letter such as a umlaut would never match.
    const auto found = findMatches(doc, platform::userTextToCp437(c.phrase), c.attributes);
    EXPECT_EQ(positions(found), c.expected);
}

using namespace find_in;
// Several flags widen the search: "fox" in subject or text finds 1 and 2, where the subject alone
// finds only 2. An empty phrase matches each message as long as a field is chosen, and without a
// field nothing matches. Position 4 lies in area 2 and turns up only with kAllAreas.
INSTANTIATE_TEST_SUITE_P(
    Reading, FindMatches,
    ::testing::Values(
        FindCase{"FromInsideAWord", "ohn", kFrom, {0}},
        FindCase{"ToAndFrom", "OHN", kTo | kFrom, {0, 1}},
        FindCase{"SubjectAnyCase", "FOX", kSubject, {2}},
        FindCase{"Text", "Brown Fox", kText, {1}},
        FindCase{"SubjectOrText", "fox", kSubject | kText, {1, 2}},
        FindCase{"EmptyPhraseMatchesEverything", "", kFrom, {0, 1, 2, 3}},
        FindCase{"EmptyPhraseInText", "", kText, {0, 1, 2, 3}},
        FindCase{"NoFieldMatchesNothing", "Hello", 0, {}},
        FindCase{"Cp437LetterCase", "\xC3\xA4rger", kSubject, {3}},
        FindCase{"AllAreasFromAreaOne", "", kFrom | kAllAreas, {0, 1, 2, 3, 4}},
        FindCase{"AllAreasText", "NEEDLE", kText | kAllAreas, {4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FindTest, FindsThePhraseAmongFalseStartsInAnyCase)
{
    auto packet = packetWithAreas({"1"});
    packet.messages = {
        message("1", "s0", "A", "B", "aAaAaAaAx"),
        message("1", "s1", "A", "B", "xxxAAAAB"),
        message("1", "s2", "A", "B", "\x84\x8E\x84rger"), // a umlaut, both cases
        message("1", "s3", "A", "B", "the tail aB"),
        message("1", "s4", "A", "B", "#1 b"),
    };
    CTarveloDoc& doc = openPacket(packet);
    // Only the text is searched, so the subjects s0 to s4 and the senders and receivers A and B
    // cannot cause a match.
    const auto find = [&](std::string_view phrase) {
        return positions(findMatches(doc, platform::userTextToCp437(phrase), kText));
    };
    // In "xxxAAAAB" the first two tries at "aab" break off on a further A, and the match begins at
    // the third A. The search must go on from the next character, not from behind the failed try.
    // The first message has the same kind of start but no b.
    EXPECT_EQ(find("aab"), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(find("ab"), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(find("\xC3\xA4rger"), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(find("#1"), (std::vector<std::uint32_t>{4}));
    // The last message holds "#1 b", the same characters in another order, which must not count as
    // a match.
    EXPECT_EQ(find("b #"), (std::vector<std::uint32_t>{}));
}

TEST_F(FindTest, SearchesTheWholeTextOfALongMessage)
{
    CTarveloDoc& doc = openFindPacket();
    // Stand in area 2 without showing its over-long message.
    doc.position().area = bluewave::readMixFor(file(".MIX"), "2").value();
    // The word begins at byte 70000 of the text, past the 65535 that 16 bits can count. Without
    // kAllAreas the search stays in the area the position names, here area 2.
    EXPECT_EQ(positions(findMatches(doc, "NEEDLE", kText)), (std::vector<std::uint32_t>{4}));
    EXPECT_TRUE(findMatches(doc, "needle", kSubject | kFrom | kTo).empty());
}

TEST_F(FindTest, OpensTheMatchesAsSearchResults)
{
    CTarveloDoc& doc = openFindPacket();
    CTarveloDoc* results = nav_.find(doc, "fox", kSubject | kText);
    ASSERT_NE(results, nullptr);
    // This is a reference into the new window's document, so the checks after each step see the
    // position that navigation has just updated.
    const auto& pos = results->position();
    EXPECT_EQ(results->title(), doc.title() + "  (Search Results)");
    // "Meeting" matches through its text and "re: fox hunt" through its subject. The area's total
    // is replaced by these 2 matches, while its number and title stay those of the message shown.
    EXPECT_EQ(pos.area.total(), 2);
    EXPECT_EQ(pos.area.personal(), 0);
    EXPECT_EQ(pos.area.areaNumber(), "1");
    EXPECT_EQ(pos.areaInfo.title(), "Area 1");
    EXPECT_EQ(pos.header.subject(), "Meeting");
    EXPECT_FALSE(fs::exists(doc.packetFile(".tmp")));

    nav_.nextMessage(*results);
    EXPECT_EQ(pos.header.subject(), "re: fox hunt");
    nav_.nextMessage(*results);
    // Area 2 still has mail, but the end of the results is the end of the list, so the window
    // reports the last message and does not move on.
    EXPECT_TRUE(prompter_.wasShown(text::LastMessageInArea));

    // A second search in the results searches only them.
    EXPECT_EQ(positions(findMatches(*results, "", kFrom)), (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(FindTest, NothingFoundOpensNothing)
{
    CTarveloDoc& doc = openFindPacket();
    EXPECT_EQ(nav_.find(doc, "zebra", kFrom | kTo | kSubject | kText), nullptr);
    EXPECT_TRUE(prompter_.wasShown(text::NoMatchesFound));
    // A search without a match must leave no empty window behind, only the notice.
    EXPECT_TRUE(host_.opened.empty());

    nav_.enterRepliesArea(doc);
    EXPECT_TRUE(findMatches(doc, "", kFrom).empty()) << "replies are not packet messages";
}

// Message numbers repeat across areas: the results hold .FTI offsets, and
// each message shows under its own area.
TEST_F(FindTest, AllAreasGoIntoOneSearchResultsWindow)
{
    auto packet = packetWithAreas({"1", "2", "3"});
    packet.messages = {message("1", "Apples", "Ann"), message("2", "Pears", "Bob"),
                       message("2", "Apples again", "Cy"), message("3", "Plums", "Di")};
    CTarveloDoc& doc = openPacket(packet);
    CTarveloDoc* results = nav_.find(doc, "apples", kSubject | kAllAreas);
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(host_.opened.size(), 1u);
    // The list file keeps the offsets of the first and third records. Message numbers could not
    // tell areas apart, since areas 1 and 2 both have a message 1.
    EXPECT_EQ(testing::readFileBytes(results->listIndexFile()),
              encodeOffsets(std::vector<std::uint32_t>{0, 2 * FtiRecord::kSize}));
    const auto& pos = results->position();
    EXPECT_FALSE(pos.personalList);
    EXPECT_EQ(pos.area.total(), 2);
    EXPECT_EQ(pos.header.msgNumber(), 1u);
    EXPECT_EQ(pos.header.subject(), "Apples");
    EXPECT_EQ(pos.areaInfo.title(), "Area 1");

    nav_.nextMessage(*results);
    // "Apples again" is the second message of area 2, so its own number is 2. The area shown
    // changes with the message, while the total stays at the 2 matches.
    EXPECT_EQ(pos.header.msgNumber(), 2u);
    EXPECT_EQ(pos.header.subject(), "Apples again");
    EXPECT_EQ(pos.area.areaNumber(), "2");
    EXPECT_EQ(pos.areaInfo.title(), "Area 2");
    EXPECT_EQ(pos.area.total(), 2) << "the list's length stays";

    // The area has to follow the message backwards as well, or Area 2's title would stay above a
    // message of Area 1.
    nav_.previousMessage(*results);
    EXPECT_EQ(pos.areaInfo.title(), "Area 1");
    EXPECT_EQ(findAttributes(store_), kSubject | kAllAreas) << "the box is remembered";
}

TEST_F(FindTest, AllAreasFromTheRepliesList)
{
    auto packet = packetWithAreas({"1", "2"});
    packet.messages = {message("1", "Fox hunt"), message("2", "Apples")};
    CTarveloDoc& doc = openPacket(packet);
    writeReplies(doc, 1);
    nav_.enterRepliesArea(doc);
    // The phrase is in the packet, so this proves that the list being read limits the search.
    // Adding kAllAreas lifts the limit, and the same phrase is found from the same place.
    EXPECT_EQ(nav_.find(doc, "fox", kSubject), nullptr) << "the Replies list alone finds nothing";
    CTarveloDoc* results = nav_.find(doc, "fox", kSubject | kAllAreas);
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->position().repliesList);
    EXPECT_EQ(results->position().header.subject(), "Fox hunt");
    EXPECT_EQ(results->position().areaInfo.title(), "Area 1");
}

// The new window enters its packet like any other; with mail to the user
// that was the Personal list, which a Search Results list must not stay.
TEST_F(FindTest, SearchResultsWindowIsNotThePersonalList)
{
    auto packet = packetWithAreas({"1", "2"});
    packet.messages = {message("1", "For me", "Ann", "John Doe"), message("2", "Other", "Bob")};
    CTarveloDoc& doc = openPacket(packet);
    // Makes sure the document did open in the Personal list. Otherwise the check that the results
    // window has left it would prove nothing.
    ASSERT_TRUE(doc.position().personalList);
    // An empty phrase in the sender field matches both messages, one of them not addressed to the
    // user, so a window that stayed in the Personal list could not show them both.
    CTarveloDoc* results = nav_.find(doc, "", kFrom | kAllAreas);
    ASSERT_NE(results, nullptr);
    const auto& pos = results->position();
    EXPECT_FALSE(pos.personalList);
    EXPECT_EQ(pos.area.total(), 2);
    EXPECT_EQ(pos.header.subject(), "For me");
    nav_.nextMessage(*results);
    EXPECT_EQ(pos.header.subject(), "Other");
    EXPECT_EQ(pos.areaInfo.title(), "Area 2");
    nav_.nextMessage(*results);
    EXPECT_TRUE(prompter_.wasShown(text::LastMessageInArea)) << "the end of the results, no area jump";
}

TEST_F(ReadingTest, FindHistoryKeepsTenNewestPhrases)
{
    // Eleven phrases are one more than the history holds. The newest goes to the front, so "phrase
    // 1" is the one that drops out.
    for (int i = 1; i <= 11; ++i)
        rememberFind(store_, "phrase " + std::to_string(i), 0);
    auto history = findHistory(store_);
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front(), "phrase 11");
    EXPECT_EQ(history.back(), "phrase 2");

    // A known phrase stays where it is; an empty one is not kept.
    rememberFind(store_, "phrase 5", find_in::kText | find_in::kFrom);
    rememberFind(store_, "", find_in::kText | find_in::kFrom);
    EXPECT_EQ(findHistory(store_), history);
    // The attributes are stored on each call, even when the phrase itself is already known or
    // empty and the history does not change.
    EXPECT_EQ(findAttributes(store_), find_in::kText | find_in::kFrom);
}

} // namespace
} // namespace tarvelo::reading::test
