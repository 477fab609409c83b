// Names and subjects longer than the QWK header: HEADERS.DAT, QWKE lines,
// UTF-8, and what the board's door files say about its areas.

#include <gtest/gtest.h>

#include "qwk/conversion.h"
#include "qwk/door_files.h"
#include "qwk_fixture.h"

namespace tarvelo::qwk {
namespace {

namespace fs = std::filesystem;
using fixture::message;

// All three exceed the 25 characters of a header field, yet fit the 35 for names and 71 for
// subjects that the converted records hold. A value that comes back shorter was therefore cut at
// the header, not at the record.
const std::string kLongSubject = "Re: Lobster bake Saturday at the harbour, bring your own plates"; // 63
const std::string kLongFrom = "Bartholomew Longname-Smythe III";                                 // 31
const std::string kLongTo = "Everybody on the whole network";                                   // 30

// The second message is short on purpose: its fields must come out unchanged beside a message with
// long ones.
forge::Packet longPacket(forge::LongHeaders where)
{
    forge::Packet p = fixture::smallPacket();
    p.longHeaders = where;
    forge::Message m = message("1", kLongTo, kLongSubject, "Bring plates.\n");
    m.from = kLongFrom;
    p.messages = {m, message("1", "All", "Short one")};
    return p;
}

class LongHeaders : public fixture::QwkTest {
protected:
    // An .Inf that cannot be read gives -1 for both, which equals no expected pair, so the
    // comparison fails instead of the test reading through an empty result.
    std::pair<int, int> infLengths() const
    {
        const auto inf = bluewave::readInf(packetFile(".Inf"));
        return inf ? std::pair<int, int>{inf->header.nameLength(), inf->header.subjectLength()}
                   : std::pair<int, int>{-1, -1};
    }
};

TEST_F(LongHeaders, EachSourceGivesTheWholeFieldsAndTheLongerLengths)
{
    struct Case {
        const char* name;
        forge::LongHeaders where;
        std::string from, to, subject;
        // The name and subject lengths the .Inf announces: 25 and 25 when nothing long was found,
        // otherwise 35 and 71.
        std::pair<int, int> lengths;
    };
    for (const Case& c : {
             Case{"plain: the header's 25", forge::LongHeaders::Cut, kLongFrom.substr(0, 25), kLongTo.substr(0, 25),
                  kLongSubject.substr(0, 25), {25, 25}},
             Case{"HEADERS.DAT", forge::LongHeaders::HeadersDat, kLongFrom, kLongTo, kLongSubject, {35, 71}},
             Case{"QWKE lines", forge::LongHeaders::Qwke, kLongFrom, kLongTo, kLongSubject, {35, 71}},
             Case{"both", forge::LongHeaders::Both, kLongFrom, kLongTo, kLongSubject, {35, 71}},
         }) {
        // The cases share one directory. A HEADERS.DAT left by an earlier case could supply the
        // long values and hide a failure to read the QWKE lines.
        fs::remove_all(packetDir_);
        fs::create_directory(packetDir_);
        writePacket(longPacket(c.where));
        ASSERT_TRUE(convert().converted) << c.name;
        const auto fti = ftiRecords();
        ASSERT_EQ(fti.size(), 2u) << c.name;
        EXPECT_EQ(fti[0].from(), c.from) << c.name;
        EXPECT_EQ(fti[0].to(), c.to) << c.name;
        EXPECT_EQ(fti[0].subject(), c.subject) << c.name;
        EXPECT_EQ(fti[1].subject(), "Short one") << c.name;
        EXPECT_EQ(infLengths(), c.lengths) << c.name;
    }
}

// Both names, 40 and 50 characters long, end at 35, and the subject of 90 ends at 71.
TEST_F(LongHeaders, ValuesAreCutWhereTheRecordEnds)
{
    forge::Packet p = fixture::smallPacket();
    p.longHeaders = forge::LongHeaders::HeadersDat;
    forge::Message m = message("1", std::string(50, 't'), std::string(90, 's'));
    m.from = std::string(40, 'f');
    p.messages = {m};
    writePacket(p);
    ASSERT_TRUE(convert().converted);
    const auto fti = ftiRecords().at(0);
    EXPECT_EQ(fti.from(), std::string(35, 'f'));
    EXPECT_EQ(fti.to(), std::string(35, 't'));
    EXPECT_EQ(fti.subject(), std::string(71, 's'));
}

TEST_F(LongHeaders, AValueThatIsNoLongerFormOfTheFieldIsNotTaken)
{
    // The packet is written with its fields cut, so a long value can come only from the
    // HEADERS.DAT put in afterwards.
    writePacket(longPacket(forge::LongHeaders::Cut));
    // a section at an offset that is no message, one after the key lines
    // ended, and one whose subject is shorter and another text
    testing::writeFileBytes(packetDir_ / "HEADERS.DAT",
                            "[9999]\r\nSubject: nowhere at all, at a long long length\r\n\r\n"
                            "[80]\r\nTo: " + kLongTo + "\r\n\r\nSubject: after the empty line, not a key\r\n"
                            "[180]\r\nSubject: Short\r\n\r\n");
    ASSERT_TRUE(convert().converted);
    const auto fti = ftiRecords();
    // The long To is taken because it continues the 25 characters in the header. The subject stays
    // cut, since its only line in that section follows the empty line.
    EXPECT_EQ(fti.at(0).to(), kLongTo);
    EXPECT_EQ(fti.at(0).subject(), kLongSubject.substr(0, 25));
    EXPECT_EQ(fti.at(1).subject(), "Short one");
    // One long field is enough to raise both lengths, although no subject here is longer than 25.
    EXPECT_EQ(infLengths(), (std::pair<int, int>{35, 71}));
}

TEST_F(LongHeaders, Utf8ValuesBecomeCp437)
{
    forge::Packet p = fixture::smallPacket();
    p.longHeaders = forge::LongHeaders::HeadersDat;
    // The literal is split before the 5 because a hex escape takes in all hex digits that follow;
    // joined up, the 5 would become part of the escape.
    forge::Message m = message("1", "Se\xC3\xB1or Jos\xC3\xA9", "Caf\xC3\xA9 \xE2\x82\xAC" "5 \xF0\x9F\x98\x80 today");
    m.utf8 = true;
    p.messages = {m};
    writePacket(p);
    ASSERT_TRUE(convert().converted);
    const auto fti = ftiRecords().at(0);
    // Letters that CP437 has become one byte each. The euro sign and the emoji have no place there
    // and give one question mark per character, not one per UTF-8 byte.
    EXPECT_EQ(fti.to(), "Se\xA4or Jos\x82");
    EXPECT_EQ(fti.subject(), "Caf\x82 ?5 ? today");
}

TEST_F(LongHeaders, APlainPacketConvertsAsOneWithNothingLong)
{
    // Builds the packet from an empty directory and returns the two record files joined. It checks
    // with EXPECT because ASSERT returns without a value, which a lambda giving back a string does
    // not allow.
    const auto filesOf = [&](forge::LongHeaders where) {
        fs::remove_all(packetDir_);
        fs::create_directory(packetDir_);
        forge::Packet p = fixture::smallPacket();
        p.longHeaders = where;
        p.messages = {message("1", "All", "Hello there"), message("3", "John Doe", "Re: Hello there")};
        writePacket(p);
        EXPECT_TRUE(convert().converted);
        return testing::readFileBytes(packetFile(".Fti")) + testing::readFileBytes(packetFile(".Mix"));
    };
    const std::string plain = filesOf(forge::LongHeaders::Cut);
    EXPECT_EQ(filesOf(forge::LongHeaders::Qwke), plain);
    EXPECT_EQ(filesOf(forge::LongHeaders::HeadersDat), plain);
}

TEST_F(LongHeaders, ToReaderExtMarksReadOnlyAndPrivateAreas)
{
    forge::Packet p = fixture::smallPacket();
    // R takes the right to post from area 3, area 7 becomes private only and area 12 public only.
    // The last line has no area number and must be passed over without spoiling the rest.
    p.files = {{"TOREADER.EXT", "ALIAS Johnny\r\nAREA 1 aE\r\nAREA 3 aR\r\nAREA 7 pPH\r\nAREA 12 aO\r\nAREA x R\r\n"}};
    writePacket(p);
    ASSERT_TRUE(convert().converted);
    const auto inf = bluewave::readInf(packetFile(".Inf"));
    ASSERT_TRUE(inf);
    ASSERT_EQ(inf->areas.size(), 4u);
    using namespace bluewave::area_flag;
    EXPECT_EQ(inf->areas[0].flags(), kActive | kPost);
    EXPECT_EQ(inf->areas[1].flags(), kActive);
    EXPECT_EQ(inf->areas[2].flags(), kActive | kPost | kNoPublic);
    // No message here has a long field, so these lengths come from the presence of TOREADER.EXT.
    EXPECT_EQ(inf->areas[3].flags(), kActive | kPost | kNoPrivate);
    // a QWKE packet may bring long fields in any message
    EXPECT_EQ(infLengths(), (std::pair<int, int>{35, 71}));
}

TEST(DoorId, ControlNameAndTheCommandsTheBoardTakes)
{
    // Keys and command names are matched without regard to case, and the blanks around the equals
    // sign may be missing. Repeated CONTROLTYPE lines add up to a list, and a line with no equals
    // sign is ignored.
    const DoorId sbbs = readDoorId("DOOR = SBBS\r\nVERSION = 3.20\r\ncontrolname = SBBS\r\n"
                                   "CONTROLTYPE = ADD\r\nCONTROLTYPE = drop\r\nCONTROLTYPE=RESET\r\nGARBAGE\r\n");
    EXPECT_EQ(sbbs.controlName, "SBBS");
    EXPECT_TRUE(sbbs.accepts("ADD"));
    EXPECT_TRUE(sbbs.accepts("Drop"));
    // Once commands are listed, one that is not among them counts as refused.
    EXPECT_FALSE(sbbs.accepts("REQUEST"));

    const DoorId silent = readDoorId("DOOR = Something\r\nCONTROLNAME =\r\n");
    EXPECT_EQ(silent.controlName, "");
    EXPECT_TRUE(silent.accepts("ADD")); // lists none: nothing is known to be refused
}

} // namespace
} // namespace tarvelo::qwk
