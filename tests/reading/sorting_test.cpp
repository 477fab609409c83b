// Sorting: keys, the comparison, the list index file it writes, and what it
// leaves alone.

#include <gtest/gtest.h>

#include "bluewave/doc_files.h"
#include "reading/cp437_case.h"
#include "reading/list_index.h"
#include "reading/messages.h"
#include "reading/sorting.h"
#include "reading_fixture.h"

namespace tarvelo::reading::test {
namespace {

using bluewave::FtiRecord;

// The list index file as positions of the records in .FTI.
std::vector<std::uint32_t> listOrder(const CTarveloDoc& doc)
{
    // The index file holds byte offsets into .FTI, so dividing by the record size of 186 gives the
    // position: offset 372 is record 2.
    std::vector<std::uint32_t> order;
    for (const std::uint32_t offset : decodeOffsets(testing::readFileBytes(doc.listIndexFile())))
        order.push_back(offset / FtiRecord::kSize);
    return order;
}

TEST(SortKeys, ReplyPrefixesComeOffInOrder)
{
    // The cases fit three prefixes tried once each, "Re: " before "Re:" and then "(R)", in either
    // letter case. That is why "re: re: Hello" keeps a blank: the first step takes "re: ", the
    // second takes "re:" and leaves " Hello". "Re:Re: x" loses just one prefix, as the form with
    // the blank does not match at its start.
    const std::pair<const char*, const char*> cases[] = {
        {"Re: Hello", "Hello"},       {"RE:Hello", "Hello"},     {"re: re: Hello", " Hello"},
        {"(R) Hello", " Hello"},      {"(r)Hello", "Hello"},     {"Re:Re: x", "Re: x"},
        {"Re: (R) x", " x"},          {"Hello re: x", "Hello re: x"},
    };
    for (const auto& [subject, stripped] : cases)
        EXPECT_EQ(stripReplyPrefixes(subject), stripped) << subject;
}

// Padding to eight places lets numbers be compared as text, since a blank sorts before a digit; a
// nine-digit number is kept whole instead of being cut. For subjects the prefix comes off before
// the cut, so the 28 characters are counted from "A subject".
TEST(SortKeys, AreBlankPaddedNumbersOrFieldsOf28Characters)
{
    FtiRecord r;
    r.setSubject("Re: A subject that is much longer than the key");
    r.setFrom("Somebody");
    EXPECT_EQ(sortKey(r, kSortNumber, 9), "       9");
    EXPECT_EQ(sortKey(r, kSortNumber, 123456789), "123456789");
    EXPECT_EQ(sortKey(r, kSortSubject, 0), "A subject that is much longe");
    EXPECT_EQ(sortKey(r, kSortFrom, 0), "Somebody");
}

TEST(SortKeys, CompareFoldsCp437CaseThenBytes)
{
    // The sign is the expected order of a against b: -1 when a comes first, 0 when they are equal
    // apart from case.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } const cases[] = {
        {"abc", "ABC", 0},
        {"\x8Erger", "\x84rger", 0}, // A umlaut in both cases
        {"_x", "a", -1},             // punctuation between the letter ranges sorts first
        {" Zeta", "Apple", -1},
        {"abc", "abcd", -1},
        {"       9", "      10", -1},
    };
    for (const Case& c : cases) {
        // The size of the result is left open, so it is reduced to -1, 0 or 1 before comparing.
        const int r = compareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
    // Equal keys are decided by the record offset, 186 before 372. This makes the order definite
    // and keeps equal messages as they stand in the file.
    EXPECT_TRUE(keyLess("same", 186, "SAME", 372));
    EXPECT_FALSE(keyLess("same", 372, "SAME", 186));
}

// One packet with a single area, the mode to sort it by and the order that should result. A
// position counts from 0 in the order of messages, whatever numbers those carry.
struct SortCase {
    const char* name;
    int mode;
    std::vector<forge::Message> messages;
    std::vector<std::uint32_t> expected; // file positions in sorted order
};

// The explicit number is left as it is by write(), so file order and number order can differ.
forge::Message numbered(std::uint32_t number)
{
    auto m = message("1", "S");
    m.number = number;
    return m;
}

// Sets the date as raw text and leaves the number to be counted, so file order and number order
// agree and only the date can move a message.
forge::Message dated(const char* date)
{
    auto m = message("1", "S");
    m.rawDate = date;
    return m;
}

class SortArea : public ReadingTest, public ::testing::WithParamInterface<SortCase> {};

// A successful sort shows in three places: the index file, the mode in the window's position and
// the default mode in the settings.
TEST_P(SortArea, WritesTheListInKeyOrderAndRemembersTheMode)
{
    const SortCase& c = GetParam();
    auto packet = packetWithAreas({"1"});
    packet.messages = c.messages;
    CTarveloDoc& doc = openPacket(packet);

    ASSERT_TRUE(nav_.sort(doc, c.mode));
    EXPECT_EQ(listOrder(doc), c.expected);
    EXPECT_EQ(doc.position().sortMode, c.mode);
    EXPECT_EQ(store_.get(settings::key::DefaultSort), c.mode);
}

// In the first case the numbers 10, 9, 100, 1 at positions 0 to 3 come out as 1, 9, 10, 100, hence
// 3, 1, 0, 2; compared as unpadded text, 9 would come last. In the subject case the keys are Zeta,
// Apple, Banana, " Cherry", " Apple" and apple: the two that keep a leading blank go first, then
// both apples in file order (1, 5), then Banana and Zeta.
INSTANTIATE_TEST_SUITE_P(
    Reading, SortArea,
    ::testing::Values(
        SortCase{"NumberNineBeforeTen", kSortNumber,
                 {numbered(10), numbered(9), numbered(100), numbered(1)}, {3, 1, 0, 2}},
        SortCase{"SubjectWithoutReplyPrefixes", kSortSubject,
                 {message("1", "Zeta"), message("1", "RE: Apple"), message("1", "re:Banana"),
                  message("1", "(R) Cherry"), message("1", "Re: re: Apple"), message("1", "apple")},
                 {4, 3, 1, 5, 2, 0}},
        // lower-case forms as unsigned bytes: '_' before the letters, CP437 accents after
        SortCase{"FoldedByteOrder", kSortSubject,
                 {message("1", "Zeta"), message("1", "_under"), message("1", "\x8E" "rger"),
                  message("1", "apple"), message("1", "\x84" "rger")},
                 {1, 3, 0, 2, 4}},
        SortCase{"EqualFromKeepsFileOrder", kSortFrom,
                 {message("1", "a", "bob"), message("1", "b", "Alice"), message("1", "c", "BOB"),
                  message("1", "d", "alice")},
                 {1, 3, 0, 2}},
        SortCase{"To", kSortTo,
                 {message("1", "a", "x", "Zed"), message("1", "b", "x", "amy"),
                  message("1", "c", "x", "Bea")},
                 {1, 2, 0}},
        SortCase{"Date", kSortDate,
                 {dated("12 Mar 24  10:00:00"), dated("10 Mar 24  10:00:00"),
                  dated("11 Mar 24  10:00:00")},
                 {1, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// No sort is asked for here: opening the packet already lists the area by number. The messages are
// stored in falling order, 2500 down to 1, so the last record has to come first.
TEST_F(ReadingTest, SortsAreasOfAnySize)
{
    auto packet = packetWithAreas({"1"});
    constexpr std::uint32_t kCount = 2500;
    for (std::uint32_t i = 0; i < kCount; ++i)
        packet.messages.push_back(numbered(kCount - i));
    CTarveloDoc& doc = openPacket(packet);
    const auto order = listOrder(doc);
    ASSERT_EQ(order.size(), kCount);
    EXPECT_EQ(order.front(), kCount - 1);
    EXPECT_EQ(order.back(), 0u);
    EXPECT_EQ(label(doc), "1:1");
}

// The addressee equals the packet's login name, so the window starts in the personal list. Sorting
// there reports success but leaves the index file, the mode and the setting alone.
TEST_F(ReadingTest, SortingInThePersonalListChangesNothing)
{
    auto packet = packetWithAreas({"1"});
    packet.messages = {message("1", "B", "x", "John Doe"), message("1", "A", "x", "John Doe")};
    CTarveloDoc& doc = openPacket(packet);
    ASSERT_TRUE(doc.position().personalList);
    const std::string before = testing::readFileBytes(doc.listIndexFile());
    EXPECT_TRUE(nav_.sort(doc, kSortSubject));
    EXPECT_EQ(testing::readFileBytes(doc.listIndexFile()), before);
    EXPECT_EQ(doc.position().sortMode, kSortNumber);
    // Asks for the key itself, since reading the value could not tell an unset mode from a stored
    // default.
    EXPECT_FALSE(store_.hasKey("Settings", "DefaultSort"));
}

// The marked list holds Delta, Charlie and Bravo, positions 0, 2 and 3. Sorted by subject they
// become 3, 2, 0; Alpha at position 1 was not marked and must not come in, as it would if the
// whole area were sorted.
TEST_F(ReadingTest, SortingAMarkedWindowSortsItsOwnList)
{
    auto packet = packetWithAreas({"1"});
    packet.messages = {message("1", "Delta"), message("1", "Alpha"), message("1", "Charlie"),
                       message("1", "Bravo")};
    CTarveloDoc& doc = openPacket(packet);
    const fs::path marked = packetDir_ / "marked.lst";
    testing::writeFileBytes(marked, encodeOffsets(std::vector<std::uint32_t>{0, 2 * 186, 3 * 186}));
    CTarveloDoc* window = nav_.openMarkedWindow(doc, marked);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(nav_.sort(*window, kSortSubject));
    EXPECT_EQ(listOrder(*window), (std::vector<std::uint32_t>{3, 2, 0}));
    EXPECT_EQ(window->position().area.total(), 3);
}

// Two failures in turn: first the new list cannot be written, then the headers cannot be read.
// Both must return false, tell the user and leave the mode as it was.
TEST_F(ReadingTest, SortFailuresKeepTheOldListAndMode)
{
    auto packet = packetWithAreas({"1"});
    packet.messages = {message("1", "B"), message("1", "A")};
    CTarveloDoc& doc = openPacket(packet);
    const std::string before = testing::readFileBytes(doc.listIndexFile());

    // A directory where the new list would go cannot be replaced.
    const fs::path list = doc.listIndexFile();
    // The real list is moved aside rather than deleted, so it can be put back for the second half
    // and compared byte for byte at the end.
    fs::rename(list, packetDir_ / "kept");
    fs::create_directory(list);
    EXPECT_FALSE(nav_.sort(doc, kSortSubject));
    EXPECT_TRUE(prompter_.wasShown(text::CanNotMakeIndexFile));
    EXPECT_EQ(doc.position().sortMode, kSortNumber);
    // The directory has to go before the list can take its name again.
    fs::remove(list);
    fs::rename(packetDir_ / "kept", list);

    fs::remove(file(".FTI"));
    EXPECT_FALSE(nav_.sort(doc, kSortSubject));
    EXPECT_TRUE(prompter_.wasShown(std::string(text::CanNotOpen) + file(".FTI").string()));
    EXPECT_EQ(testing::readFileBytes(doc.listIndexFile()), before);
    EXPECT_EQ(doc.position().sortMode, kSortNumber);
}

// A converted packet can hold message numbers beyond 16 bits. The .FTI field then has only the low
// part, so the sort must take the number from the header block in Messages.Dat.
TEST_F(ReadingTest, ConvertedQwkMessagesSortByTheirFullNumber)
{
    auto packet = packetWithAreas({"1"});
    // 70000 - 65536 = 4464, the value the 16-bit field is left with.
    packet.messages = {numbered(70000 & 0xFFFF), numbered(5000)};
    write(packet);
    // Messages.Dat as the conversion leaves it: a header block before each text.
    const auto qwkHeader = [](const char* number) {
        // The number starts at the second byte of a blank 128-byte block.
        std::string block(128, ' ');
        block.replace(1, std::string_view(number).size(), number);
        return block;
    };
    // One blank block opens the file, so the headers start at 128 and 384 and the texts at 256 and
    // 512.
    std::string messages(128, ' ');
    messages += qwkHeader("70000") + std::string(128, 'a') + qwkHeader("5000") + std::string(128, 'b');
    testing::writeFileBytes(packetDir_ / "MESSAGES.DAT", messages);
    std::vector<FtiRecord> records;
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto r = bluewave::readFti(file(".FTI"), i * FtiRecord::kSize).value();
        // 256 for the first record and 512 for the second; the header block is found 128 bytes
        // before the text offset.
        r.setTextOffset(256 * (i + 1));
        r.setTextLength(128);
        records.push_back(r);
    }
    ASSERT_TRUE(bluewave::writeFti(file(".FTI"), records));
    // Opened after both files are in place, so that the document takes the packet for a QWK one.
    CTarveloDoc& doc = open();
    ASSERT_EQ(doc.packetKind(), bluewave::PacketKind::Qwk);

    ASSERT_TRUE(nav_.sort(doc, kSortNumber));
    // The 16-bit field alone (4464, 5000) would keep file order.
    EXPECT_EQ(listOrder(doc), (std::vector<std::uint32_t>{1, 0}));
}

} // namespace
} // namespace tarvelo::reading::test
