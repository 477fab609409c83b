/*
 * Opens small packets unpacked into a scratch directory and checks what the document then shows:
 * text, header, area, Personal list, sound and stored replies. Most tests let unpackedByHand()
 * build the files and fill a CurrentPacket, may patch those files, and then open the document,
 * which displays a message at once. Anything that must affect that first display, such as prompter
 * answers, settings or the sound object, therefore has to be in place before the open. Later
 * displays are driven by changing position() and calling showMessage().
 */
#include "bluewave/message_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bluewave/doc_texts.h"
#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "doc_fixture.h"

namespace tarvelo::bluewave {
namespace {

namespace fs = std::filesystem;
using platform::Answer;

class MessageLoading : public fixture::DocFixture {
protected:
    // The CurrentPacket must already be filled by unpackedByHand(), because the document reads the
    // unpacked files and not the packet name given here.
    std::unique_ptr<CTarveloDoc> openByHand(packets::CurrentPacket& current)
    {
        return openUnpacked((mail_ / "DEMO.SU1").string(), current);
    }

    // A message in area 1 of an otherwise empty packet, entered on open.
    std::unique_ptr<CTarveloDoc> openWithMessage(const std::string& messageLines)
    {
        // The script is line based: messageLines goes in after the subject, and the newline before
        // "end" is added here, so callers leave off the last one.
        packets::CurrentPacket current = unpackedByHand(
            "id DEMO\nlogin John Doe\narea 1 | A | A\nmessage\nfrom X\nto Y\nsubject S\n" +
            messageLines + "\nend\n");
        return openByHand(current);
    }
};

// One answer to the question about over-long text, with the length of the text that must be shown
// afterwards.
struct LimitCase {
    const char* name;
    Answer answer;
    std::size_t shown;
};

class TextLimit : public MessageLoading, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TextLimit, LongTextIsCutOrDroppedAfterTheQuestion)
{
    // The question comes up during the open, so the answer has to be queued first. The 40000
    // characters go over the limit: Yes keeps the first 30000, while No drops the text and leaves
    // a single character.
    prompter_.expect(std::string(text::TextOverLimit), GetParam().answer);
    auto doc = openWithMessage("text " + std::string(40000, 'a'));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->messageText().size(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Answers, TextLimit,
                         ::testing::Values(LimitCase{"YesCuts", Answer::Yes, 30000},
                                           LimitCase{"NoShowsOneBlank", Answer::No, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageLoading, LfOnlyTextKeepsItsLines)
{
    // The doubled backslashes keep the line breaks of the text inside one script line; a real
    // newline would end the text command. The display must turn each bare LF into CR LF.
    auto doc = openWithMessage("lineends lf\ntext one\\ntwo\\nthree\\n");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->messageText(), "one\r\ntwo\r\nthree\r\n");
}

// Builds the packet files by hand so that the index points into MESSAGES.DAT, and checks that both
// the text and the full message number are taken from there.
TEST_F(MessageLoading, ConvertedQwkTextComesFromMessagesDat)
{
    packets::CurrentPacket current = unpackedByHand("id DEMO\nlogin Me\narea 1 | 1 | Main\n");
    const fs::path dir = current.tempDirectory;
    std::string inf = testing::readFileBytes(dir / "DEMO.INF");
    // The byte is patched in the finished .INF, before the open that reads it.
    inf[301] = 1;
    testing::writeFileBytes(dir / "DEMO.INF", inf);

    std::string header(128, ' ');
    // A QWK header holds the message number as text in the 7 bytes after the status byte. The
    // replacement is also 7 characters long, so the header stays exactly one 128-byte block.
    header.replace(1, 7, "70001  ");
    // QWK ends lines with the byte E3, and blanks fill the last block. The expected text has CR LF
    // for each E3 and none of the padding.
    std::string body = "Hello\xE3World\xE3";
    body.resize(128, ' ');
    // Three blocks of 128 bytes: the packet block at 0, the message header at 128 and the text at
    // 256. The text offset set below is 256, so the header lies one block before it.
    testing::writeFileBytes(dir / "MESSAGES.DAT", std::string(128, ' ') + header + body);

    FtiRecord record;
    record.setTo("Someone");
    // The .FTI field has 16 bits, so 70001 is stored as 4465. The full number checked at the end
    // can only come from the header in MESSAGES.DAT.
    record.setMsgNumber(static_cast<std::uint16_t>(70001 & 0xFFFF));
    record.setTextOffset(256);
    record.setTextLength(128);
    ASSERT_TRUE(writeFti(dir / "DEMO.FTI", std::vector{record}));
    MixRecord mix;
    mix.setAreaNumber("1");
    mix.setTotal(1);
    ASSERT_TRUE(writeMix(dir / "DEMO.MIX", std::vector{mix}));

    auto doc = openUnpacked((dir / "DEMO.INF").string(), current);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->packetKind(), PacketKind::Qwk);
    EXPECT_EQ(doc->messageText(), "Hello\r\nWorld\r\n");
    EXPECT_EQ(doc->fullMessageNumber(), 70001u);
}

struct PersonalCase {
    const char* name;
    const char* aliasLine;
    std::vector<std::uint32_t> offsets;
};

class PersonalIndex : public MessageLoading,
                      public ::testing::WithParamInterface<PersonalCase> {};

TEST_P(PersonalIndex, MatchesLoginAndAliasWithoutRegardToCase)
{
    // The three messages get the .FTI offsets 0, 186 and 372. The login matches the first and the
    // alias the second. The third has an empty to field, so without an alias 372 would turn up if
    // an empty name were allowed to match.
    packets::CurrentPacket current = unpackedByHand(std::string("id DEMO\nlogin John Doe\n") +
                                                    GetParam().aliasLine + R"(
area 1 | A | A
message
to john doe
text a
end
message
to JOHNNY
text b
end
message
to
text c
end
)");
    auto doc = openByHand(current);
    ASSERT_TRUE(doc);
    EXPECT_EQ(readPersonalIdx(doc->packetDirectory() / "Personal.Idx"), GetParam().offsets);
    EXPECT_EQ(doc->personalCount(), GetParam().offsets.size());
}

INSTANTIATE_TEST_SUITE_P(
    Aliases, PersonalIndex,
    ::testing::Values(PersonalCase{"WithAlias", "alias Johnny", {0, 186}},
                      PersonalCase{"EmptyAliasMatchesNothing", "", {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The scan of the whole .FTI must pick exactly the records whose to field
// (as FtiRecord::to() reads it) names the user, whatever bytes surround it.
TEST_F(MessageLoading, PersonalScanAgreesWithTheToFieldOfEveryRecord)
{
    // A name that fills the field exactly leaves no room for a terminating zero, so the scan has
    // to stop at the field width.
    const std::string wide(FtiRecord::kToWidth, 'w');
    struct Names {
        const char* name;
        std::string login, alias;
    };
    const Names users[] = {
        {"LoginAndAlias", "John Doe", "Johnny"},
        {"FieldWideLogin", wide, ""},
        {"LoginWiderThanTheField", wide + "w", "J"},
        {"HighBitName", "J\x8E\xE9rg", ""},
    };
    // To fields, each stored with what follows its end in the record.
    const std::vector<std::string> fields = {
        "john doe", "JOHN DOE", std::string("John Doe\0trailing", 17), "John Do", "John Doe ", "johnny",
        "JOHNNYX", "", "J", "j", wide, std::string(wide).replace(0, 1, "W"),
        wide.substr(1), "J\x8E\xE9rg", "j\x8E\xE9RG", "J\x8E\xC9rg", std::string("John\0Doe", 8),
    };
    std::vector<FtiRecord> records;
    for (const std::string& f : fields) {
        FtiRecord r;
        // The bytes are copied raw, not through setTo(), so that what follows an embedded zero
        // stays in the field. "John Doe" followed by a zero and "trailing" must still read as
        // "John Doe".
        std::copy(f.begin(), f.end(), r.bytes.begin() + FtiRecord::kTo);
        // Bytes right after the field: a name that runs on must not match.
        r.bytes[FtiRecord::kTo + FtiRecord::kToWidth] = 'x';
        records.push_back(r);
    }
    const fs::path fti = mail_ / "SCAN.FTI";
    ASSERT_TRUE(writeFti(fti, records));
    // A record cut short at the end is no record.
    testing::writeFileBytes(fti, testing::readFileBytes(fti) + "JOHN DOE");

    for (const Names& user : users) {
        SCOPED_TRACE(user.name);
        InfHeader header;
        header.setLoginName(user.login);
        header.setAliasName(user.alias);
        std::vector<std::uint32_t> expected;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (isAddressedToUser(records[i].to(), header))
                expected.push_back(static_cast<std::uint32_t>(i * FtiRecord::kSize));
        EXPECT_EQ(personalOffsets(fti, header), expected);
    }
    // The table has cases on both sides for the usual user.
    InfHeader usual;
    usual.setLoginName("John Doe");
    usual.setAliasName("Johnny");
    // Guards against both sides agreeing on nothing. The four matches are "john doe", "JOHN DOE",
    // "John Doe" with trailing bytes after its zero, and "johnny"; "John Doe " with a blank at its
    // end is not one.
    EXPECT_EQ(personalOffsets(fti, usual).size(), 4u);
}

TEST_F(MessageLoading, PersonalSoundOnEveryDisplayWithBeepFallback)
{
    fixture::FakeSound sound;
    store_.set(settings::key::EnableSound, 1);
    store_.set(settings::key::PersonalMail, "ding.wav");
    packets::CurrentPacket current = unpackedByHand();
    // Built with makeDoc() because the sound object must be attached before the open, which
    // already plays the sound for the first message.
    auto doc = makeDoc();
    doc->setSound(&sound);
    ASSERT_TRUE(doc->onOpenDocument((mail_ / "DEMO.SU1").string(), current));
    EXPECT_EQ(sound.played, std::vector<std::string>{"ding.wav"});

    // The fake still records a sound it cannot play, so the second display adds one entry to
    // played and one beep.
    sound.playable = false;
    doc->showMessage(doc->position().currentIndex); // read already: played again
    EXPECT_EQ(sound.played.size(), 2u);
    EXPECT_EQ(sound.beeps, 1);
}

// Regression: the Personal list took the area of the last .MIX record below
// the message, which is wrong when .MIX is not in .FTI order.
TEST_F(MessageLoading, PersonalMessageShowsInTheAreaWhoseRunHoldsIt)
{
    packets::CurrentPacket current = unpackedByHand();
    const fs::path mixPath = current.tempDirectory / "DEMO.MIX";
    auto mix = readMix(mixPath);
    ASSERT_EQ(mix.size(), 2u);
    // Only the order of the records changes; each keeps its own .FTI offset. The area must be
    // found by which run of messages contains the offset, not by position in the file.
    std::reverse(mix.begin(), mix.end());
    ASSERT_TRUE(writeMix(mixPath, mix));

    auto doc = openByHand(current);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->position().personalList);
    EXPECT_EQ(doc->position().area.areaNumber(), "2");
    EXPECT_EQ(doc->position().area.total(), 1); // the length of the Personal list
    EXPECT_EQ(doc->position().areaInfo.title(), "Chatter");
}

TEST_F(MessageLoading, StoredReplyIsShownFromTheUplUnwrapped)
{
    packets::CurrentPacket current = unpackedByHand();
    auto doc = openByHand(current);
    ASSERT_TRUE(doc);

    StoredReplyRecord reply;
    {
        // The widths passed to setText() are those of the fields in the record, so a wrong one
        // would spill into the next field.
        ByteWriter w(reply.bytes);
        w.setText(StoredReplyRecord::kFrom, 36, "John Doe");
        w.setText(StoredReplyRecord::kTo, 36, "Sam");
        w.setText(StoredReplyRecord::kSubject, 72, "Re: First");
        w.setU16(StoredReplyRecord::kDestZone, 1);
        w.setU16(StoredReplyRecord::kDestNet, 234);
        w.setU16(StoredReplyRecord::kDestNode, 56);
        w.setU16(StoredReplyRecord::kMessageAttributes, 0x0002);
        w.setU16(StoredReplyRecord::kNetmailAttributes, 0x0100 | 0x0008 | 0x0010);
        w.setU32(StoredReplyRecord::kDate, 1710709500); // 2024-03-17 21:05 UTC
        // Wider than 16 bits on purpose: the shown header keeps the low half, 0x10007 & 0xFFFF =
        // 7.
        w.setU32(StoredReplyRecord::kReplyTo, 0x10007);
        w.setText(StoredReplyRecord::kFileName, 13, "1.001");
        w.setText(StoredReplyRecord::kEchoTag, 21, "chat");
    }
    // The reply record begins after 256 bytes, and the shown header reports that position as its
    // text offset.
    std::string upl(256, '\0');
    upl.append(reinterpret_cast<const char*>(reply.bytes.data()), reply.bytes.size());
    testing::writeFileBytes(doc->replyDirectory() / "DEMO.UPL", upl);
    const std::string longLine(120, 'x');
    // The file has 120 + 2 + 4 = 126 bytes, the text length expected below. The long line must
    // come back in one piece, and the bare LF after "bye" becomes CR LF.
    testing::writeFileBytes(doc->replyDirectory() / "1.001", longLine + "\r\nbye\n");

    // The list is switched before showMessage(), which then takes its index as a stored reply.
    // Clearing the hints drops those left from the open, so that the single hint counted below
    // belongs to this display.
    doc->position().repliesList = true;
    view_.hints.clear();
    doc->showMessage(0);
    const FtiRecord& h = doc->position().header;
    EXPECT_EQ(h.from(), "John Doe");
    EXPECT_EQ(h.subject(), "Re: First");
    EXPECT_EQ(h.msgNumber(), 1);
    EXPECT_EQ(h.replyAt(), 7);
    EXPECT_EQ(h.textOffset(), 256u);
    EXPECT_EQ(h.textLength(), 126u);
    EXPECT_EQ(h.origNet(), 234);
    // The three netmail bits come through with unchanged values. The 0x0002 of the message
    // attributes does not, and the whole is 0x011D.
    EXPECT_EQ(h.flags(), 0x0001 | 0x0004 | 0x0100 | 0x0010 | 0x0008);
    EXPECT_EQ(h.date(), "03-17-24  21:05");
    EXPECT_EQ(doc->position().areaInfo.echoTag(), "CHAT");
    EXPECT_EQ(doc->position().area.areaNumber(), "R");
    EXPECT_EQ(doc->position().area.total(), 1);
    EXPECT_EQ(doc->messageText(), longLine + "\r\nbye\r\n");
    EXPECT_EQ(view_.hints, std::vector<int>{kHintNewMessage});
    EXPECT_EQ(doc->storedReplyCount(), 1u);

    // Index 1 is past the only reply. The error is reported and the header shown before stays in
    // place.
    prompter_.expect(std::string(text::ErrorInReplyFile), Answer::Ok);
    doc->showMessage(1);
    EXPECT_EQ(doc->position().header.from(), "John Doe");
}

struct DamageCase {
    const char* name;
    // A plain function pointer, so the damage lambdas cannot capture anything; they get the packet
    // directory as their argument.
    void (*damage)(const fs::path& dir);
};

class DamagedPacket : public MessageLoading, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedPacket, ShowsWhatCanBeReadAndTouchesNothingElse)
{
    packets::CurrentPacket current = unpackedByHand();
    const fs::path dir = current.tempDirectory;
    auto doc = openByHand(current);
    ASSERT_TRUE(doc);
    // The files are damaged after the open, so the document meets the change while it is in use
    // and not at loading.
    GetParam().damage(dir);
    const auto before = fixture::DocFixture::scratch_.path();
    // The range starts below zero and runs on to index 4, so bad indexes are tried together with
    // the damage. Some text must be on show every time.
    for (std::int32_t i = -1; i < 5; ++i) {
        doc->showMessage(i);
        EXPECT_FALSE(doc->messageText().empty());
    }
    doc->position().personalList = true;
    for (std::int32_t i = 0; i < 3; ++i)
        doc->showMessage(i);
    EXPECT_TRUE(fs::exists(before / "TARVELO.INI"));
}

// The first case leaves 472 bytes: two whole records and 100 bytes of a third. The third sends
// every area to an offset of 2^30, far beyond the .FTI.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedPacket,
    ::testing::Values(
        DamageCase{"FtiNotAMultipleOf186",
                   [](const fs::path& d) { fs::resize_file(d / "DEMO.FTI", 186 * 2 + 100); }},
        DamageCase{"DatCutShort", [](const fs::path& d) { fs::resize_file(d / "DEMO.DAT", 3); }},
        DamageCase{"MixPointsPastFti",
                   [](const fs::path& d) {
                       auto mix = readMix(d / "DEMO.MIX");
                       for (auto& m : mix)
                           m.setFtiOffset(1u << 30);
                       writeMix(d / "DEMO.MIX", mix);
                   }},
        DamageCase{"XtiAndInfMissing",
                   [](const fs::path& d) {
                       fs::remove(d / "DEMO.XTI");
                       fs::remove(d / "DEMO.INF");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvelo::bluewave
