// Every file the conversion writes, pinned byte for byte by a digest: a
// faster conversion must write what the current one writes. The packets mix
// the kinds of message a board sends (long fields from HEADERS.DAT and QWKE
// lines, UTF-8, personal mail, texts of many blocks, damaged index order).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qwk/conversion.h"
#include "qwk/messages.h"
#include "qwk/qwk_format.h"
#include "qwk_fixture.h"

namespace tarvelo::qwk {
namespace {

namespace fs = std::filesystem;
using fixture::message;

// 64-bit FNV-1a: each byte is mixed in by XOR before the multiplication, which wraps modulo 2^64
// by design. The order of the two steps matters, since swapping them gives another hash and none
// of the pinned digests would match.
std::string fnv1a64(const std::string& bytes)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : bytes) {
        // Without the cast a byte above 0x7F could be negative and set the upper 56 bits too, and
        // the digest would then depend on whether char is signed on the platform.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ull;
    }
    // Sixteen hex digits and the closing zero. The format pads with zeros, so a digest such as
    // "009dda1502abd581" keeps its full length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// A few hundred messages in four areas, each message a different mix.
forge::Packet variedPacket(forge::LongHeaders where)
{
    forge::Packet p = fixture::smallPacket();
    p.longHeaders = where;
    const char* areas[] = {"1", "3", "7", "12"};
    const char* recipients[] = {"All", "John Doe", "JOHN DOE", "john doe", "Everybody on the whole network",
                                "John Doe Junior", ""};
    const char statuses[] = {' ', '+', '*', '-', '`', '~', '^', '#', 'X'};
    // The contents depend on i alone, so each run builds the same packet. The different divisors
    // make the features overlap in changing ways; a change to any of them changes the pinned
    // digests.
    for (int i = 0; i < 320; ++i) {
        // Integer division makes the areas alternate unevenly: i = 1 gives 7 / 3 = 2 and area "7",
        // i = 3 gives 7 % 4 = 3 and area "12", i = 4 gives 9 % 4 = 1 and area "3".
        forge::Message m = message(areas[(i * 7 / 3) % 4], recipients[i % 7], "Subject number " + std::to_string(i));
        if (i % 5 == 0)
            m.subject += " which goes on far beyond the twenty-five of the header, to " + std::to_string(i * i);
        if (i % 6 == 0)
            m.from = "Bartholomew Longname-Smythe the " + std::to_string(i) + "th";
        // Every fourth number starts from 65500 and passes 16 bits from i = 36 on, where it is
        // 65536. The others are simply i + 1.
        m.number = i % 4 == 0 ? 65500u + static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i + 1);
        if (i % 3 == 1)
            m.replyTo = static_cast<std::uint32_t>(i);
        m.qwkStatus = statuses[i % 9];
        // The day stays between 1 and 28, so the date exists in any month.
        m.date = {2023 + i % 3, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0};
        // Raw dates have the 13 bytes of the header field, with line-drawing bytes for dashes. For
        // i = 34 the month is 08 and the year 94, followed directly by 23:59.
        if (i % 17 == 0)
            m.rawDate = "0" + std::to_string(1 + i % 9) + "\xC4" "15\xC4" "9" + std::to_string(i % 10) + "23:59";
        // This step comes after the subject, recipient and date are set, and replaces the long
        // subject that a multiple of 5 was given. Its own text can still be extended or emptied by
        // the step below.
        if (i % 11 == 0) {
            m.utf8 = true;
            m.to = i % 22 == 0 ? "Se\xC3\xB1or Jos\xC3\xA9 Mar\xC3\xAD" "a de la Pe\xC3\xB1" "a" : "John Doe";
            m.subject = "Caf\xC3\xA9 \xE2\x82\xAC" "5 \xF0\x9F\x98\x80 at the harbour, number " + std::to_string(i);
            m.text = "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen\n";
        }
        // The order of the branches decides which messages have no text. Of the 80 with i % 4 ==
        // 2, six are also multiples of 13 and get the long text, which leaves 74 empty. With the
        // header fields alone and the index rebuilt, 320 - 74 = 246 messages remain, as the table
        // below expects.
        if (i % 13 == 0) {
            // dozens of blocks
            for (int line = 0; line < 90; ++line)
                m.text += "Line " + std::to_string(line) + " of a long message, padded out to some length.\n";
        } else if (i % 4 == 2) {
            m.text = "";
        } else if (m.text.empty() || m.text == "Hello") {
            // Lengths of up to 299 letters give texts of one, two or three blocks of 128 bytes.
            // The line feed at the end keeps the text from being empty when i % 300 is 0.
            m.text = std::string(static_cast<std::size_t>(i % 300), 'a' + static_cast<char>(i % 26)) + "\n";
        }
        p.messages.push_back(std::move(m));
    }
    return p;
}

// The index records in reverse order and a partial record at the end.
void reverseIndex(const fs::path& ndx)
{
    const std::string bytes = testing::readFileBytes(ndx);
    std::string reversed;
    // The index is unsigned, so it is tested before it is lowered; a test for at >= 0 would never
    // end. The division drops a partial record that may already be there, and the two bytes added
    // afterwards are too few to make a record.
    for (std::size_t at = bytes.size() / kIndexRecord; at-- > 0;)
        reversed += bytes.substr(at * kIndexRecord, kIndexRecord);
    testing::writeFileBytes(ndx, reversed + "\x01\x02");
}

using Digests = std::map<std::string, std::string>;

struct Case {
    const char* name;
    forge::LongHeaders where;
    enum Damage { None, NoIndexFiles, ReversedIndex, IndexIntoText } damage;
    std::uint64_t messages; // a rebuilt index leaves out messages of no text block
    // Names only the files that the conversion adds or changes, not the whole packet directory.
    Digests expected;
};

class ConvertedBytes : public fixture::QwkTest {
protected:
    // Files the conversion made or changed, with their digests.
    Digests convertAndDigest(const std::string& id, std::uint64_t messages)
    {
        // The whole contents are kept, not just the names, so that a file rewritten with other
        // bytes can be told from one left as it was.
        std::map<std::string, std::string> before;
        for (const std::string& name : fixture::entriesIn(packetDir_))
            before[name] = testing::readFileBytes(packetDir_ / name);
        const ConversionResult result = convert();
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one, so failures here are recorded and the digests are still compared.
        EXPECT_TRUE(result.converted);
        EXPECT_EQ(result.packetId, id);
        EXPECT_EQ(result.messages, messages);
        EXPECT_GT(result.personalCount, 0u);
        Digests out;
        for (const std::string& name : fixture::entriesIn(packetDir_)) {
            const std::string bytes = testing::readFileBytes(packetDir_ / name);
            const auto old = before.find(name);
            // A file rewritten with the same bytes is left out. That is why the case with the
            // index into a text expects 001.NDX and 012.NDX but neither 003.NDX nor 007.NDX.
            if (old == before.end() || old->second != bytes)
                out[name] = fnv1a64(bytes);
        }
        return out;
    }

    // Prints the digests in the form of the table's initializers, so a failed comparison shows the
    // actual values ready to be set beside the expected ones.
    static std::string listed(const Digests& digests)
    {
        std::string out;
        for (const auto& [name, digest] : digests)
            out += "{\"" + name + "\", \"" + digest + "\"}, ";
        return out;
    }
};

TEST_F(ConvertedBytes, EveryFileWrittenIsTheSameAsBefore)
{
    // The first three cases differ in their .Fti digest alone: where the long fields are stored
    // changes the message records but not the area lists, the .Inf or the .Mix. Reading an index
    // backwards likewise changes only the .Fti, since the counts for each area stay the same.
    const Case cases[] = {
        {"HEADERS.DAT and QWKE lines", forge::LongHeaders::Both, Case::None, 320,
         {{"TESTQWK.Al0", "45db0b368cf509c7"}, {"TESTQWK.Al1", "8f86297ba1abb7cf"}, {"TESTQWK.Fti", "e40b5fa9b86726ec"},
          {"TESTQWK.Inf", "13e400aea5ae8a5a"}, {"TESTQWK.Mix", "c0050ad6cfc364c4"}}},
        {"HEADERS.DAT alone", forge::LongHeaders::HeadersDat, Case::None, 320,
         {{"TESTQWK.Al0", "45db0b368cf509c7"}, {"TESTQWK.Al1", "8f86297ba1abb7cf"}, {"TESTQWK.Fti", "34ce9ed6953a8fe9"},
          {"TESTQWK.Inf", "13e400aea5ae8a5a"}, {"TESTQWK.Mix", "c0050ad6cfc364c4"}}},
        {"QWKE lines alone", forge::LongHeaders::Qwke, Case::None, 320,
         {{"TESTQWK.Al0", "45db0b368cf509c7"}, {"TESTQWK.Al1", "8f86297ba1abb7cf"}, {"TESTQWK.Fti", "31bf0abe60af2101"},
          {"TESTQWK.Inf", "13e400aea5ae8a5a"}, {"TESTQWK.Mix", "c0050ad6cfc364c4"}}},
        {"header fields alone, no index files", forge::LongHeaders::Cut, Case::NoIndexFiles, 246,
         {{"001.NDX", "8d5a31f868f9442b"}, {"003.NDX", "87c286fa84d2bab0"}, {"007.NDX", "b025a82a737405e3"},
          {"012.NDX", "0275d3b1277fa0ec"}, {"PERSONAL.NDX", "8b1f31099bb1d393"},
          {"TESTQWK.Al0", "3eb25b4ff0323ed1"}, {"TESTQWK.Al1", "201fe772f8f01489"}, {"TESTQWK.Fti", "2bf3c3b4b58b3f7b"},
          {"TESTQWK.Inf", "b60bcbdded70c936"}, {"TESTQWK.Mix", "b472b04e0f003958"}}},
        {"index read backwards", forge::LongHeaders::Both, Case::ReversedIndex, 320,
         {{"TESTQWK.Al0", "45db0b368cf509c7"}, {"TESTQWK.Al1", "8f86297ba1abb7cf"}, {"TESTQWK.Fti", "45c44a7f62433940"},
          {"TESTQWK.Inf", "13e400aea5ae8a5a"}, {"TESTQWK.Mix", "c0050ad6cfc364c4"}}},
        {"index into a text, rebuilt and converted again", forge::LongHeaders::Both, Case::IndexIntoText, 289,
         {{"001.NDX", "f419fbed35bbaf85"}, {"012.NDX", "6a14b654fdeaabe9"}, {"PERSONAL.NDX", "e06c3cda8145b361"},
          {"TESTQWK.Al0", "522b41a10fa20635"}, {"TESTQWK.Al1", "7d8d268e9d77d83d"}, {"TESTQWK.Fti", "8b1cb9c328d3b7dd"},
          {"TESTQWK.Inf", "13e400aea5ae8a5a"}, {"TESTQWK.Mix", "0a7e86fcc7dfcbc1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left from the case before would enter the snapshot taken by convertAndDigest, and
        // output that happened to be equal would then be missing from the result.
        fs::remove_all(packetDir_);
        fs::create_directory(packetDir_);
        writePacket(variedPacket(c.where));
        if (c.damage == Case::NoIndexFiles)
            removeIndexFiles();
        if (c.damage == Case::ReversedIndex) {
            reverseIndex(packetDir_ / "003.NDX");
            reverseIndex(packetDir_ / "012.NDX");
        }
        if (c.damage == Case::IndexIntoText) {
            // block 3 is the text of the first message: the user lets the indexes be rebuilt
            const auto mbf = mbfFromBlock(3);
            // The false record is added at the end, so the valid records in front of it stay as
            // they were written.
            testing::writeFileBytes(packetDir_ / "001.NDX", testing::readFileBytes(packetDir_ / "001.NDX") +
                                                                 std::string(mbf.begin(), mbf.end()) + "\x01");
            prompter_.expect(text::damagedIndexes(1), testing::ScriptedPrompter::Answer::Yes);
        }
        const Digests got = convertAndDigest("TESTQWK", c.messages);
        EXPECT_EQ(got, c.expected) << listed(got);
    }
}

TEST_F(ConvertedBytes, RandomPacketIsTheSameAsBefore)
{
    forge::RandomOptions options;
    options.kind = forge::Kind::Qwk;
    options.count = 700;
    options.variant = 3;
    forge::writeRandomUnpacked(options, packetDir_);
    const Digests expected = {{"RANDQWK.Al0", "5bdc21d59ea83218"}, {"RANDQWK.Al1", "f2da212109d34840"},
                               {"RANDQWK.Fti", "fc2cbf106b01135e"}, {"RANDQWK.Inf", "009dda1502abd581"},
                               {"RANDQWK.Mix", "d9773aa63fbaf7e5"}};
    const Digests got = convertAndDigest("RANDQWK", 700);
    EXPECT_EQ(got, expected) << listed(got);
    // converted again over its own files
    ASSERT_TRUE(convert().converted);
    // convertAndDigest reports differences, and a second run that writes the same bytes has none.
    // The files are therefore read and hashed directly, by the names expected.
    Digests again;
    for (const auto& [name, digest] : expected)
        again[name] = fnv1a64(testing::readFileBytes(packetDir_ / name));
    EXPECT_EQ(again, expected) << listed(again);
}

} // namespace
} // namespace tarvelo::qwk
