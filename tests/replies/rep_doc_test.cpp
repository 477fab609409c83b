/*
 * Runs the reply document against files on disk, with clock, local time, random numbers, prompts
 * and the netmail question scripted. The fixture unpacks a small packet and plays the packet
 * window: context() supplies the area and answered() the message. A test starts a document with
 * initFromOriginal() or loadStoredReply(), changes its text and saves it with writeReply(). It
 * then reads back what was stored: the record in the .UPL file, the text file beside it and the
 * replied marks in .XTI. Stored replies are addressed from 1, while the vector from readReplies()
 * counts from 0.
 */
#include "replies/rep_doc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bluewave/packet_files.h"
#include "forge.h"
#include "platform/files.h"
#include "replies/carbon_copy.h"
#include "replies/texts.h"
#include "settings/keys.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "upload/upl_file.h"

namespace tarvelo::replies {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using testing::readFileBytes;

// A fixed time, so that the date in a saved record can be compared exactly.
constexpr std::int64_t kNow = 1700000000;

// The order of the messages sets their place in .FTI and with it their index in xtiStatus(): 0 and
// 1 are area 12, then one each for areas 20, 30, 31 and 40. Number 1 occurs in each area on
// purpose, so a lookup by number alone would find the wrong message.
forge::Packet demoPacket()
{
    forge::Packet p;
    p.id = "DEMO";
    p.login = "John Doe";
    p.alias = "Johnny";
    // Each special area carries a single flag, so a test can tie a result to that flag.
    p.areas = {
        {"12", "GENERAL", "General chat", forge::kAreaScan},
        {"20", "NETMAIL", "Netmail", forge::kAreaNetmail},
        {"30", "NOPRIV", "No private", forge::kAreaNoPrivate},
        {"31", "PRIVONLY", "Private only", forge::kAreaNoPublic},
        {"40", "ALIASED", "Alias area", forge::kAreaAlias},
    };
    auto message = [](std::string area, std::uint32_t number, std::uint16_t flags, std::string text) {
        forge::Message m;
        m.area = std::move(area);
        m.from = "Jane Roe";
        m.to = "John Doe";
        m.subject = "Hello";
        m.number = number;
        m.flags = flags;
        m.origin = {1, 2, 3, 0};
        m.text = std::move(text);
        return m;
    };
    // The first message ends in a routing line and is private and crash; the second is public and
    // has the number 4464, which is 70000 - 65536.
    p.messages = {
        message("12", 1, forge::kMsgPrivate | forge::kMsgCrash, "Hi John\nThat's all\n(#1234)\n"),
        message("12", 4464, 0, "Low bits of 70000\n"),
        message("20", 1, 0, "Netmail text\n"),
        message("30", 1, forge::kMsgPrivate, "Same number, other area\n"),
        message("31", 1, 0, "Public one\n"),
        message("40", 1, 0, "Alias area\n"),
    };
    return p;
}

// Keeps the hints in the order they arrive, so a test sees both which updates were sent and how
// many.
class RecordingView final : public platform::ViewSink {
public:
    void onUpdate(platform::Document&, int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// Answers the netmail question from answer and keeps what each question started with. Left empty,
// answer means the user cancelled.
class ScriptedNetmail final : public NetmailAsker {
public:
    std::optional<NetmailInfo> askNetmail(const NetmailInfo& start) override
    {
        starts.push_back(start);
        return answer;
    }
    std::optional<NetmailInfo> answer;
    std::vector<NetmailInfo> starts;
};

class ReplyDoc : public ::testing::Test {
protected:
    // The packet has to be unpacked first, as the .XTI file is made to match .FTI. If that fails,
    // the test body is not run.
    void SetUp() override
    {
        packetDir = dir.makeDir("packet");
        replyDir = dir.makeDir("DEMO.rpy");
        forge::writeUnpacked(demoPacket(), packetDir);
        ASSERT_TRUE(bluewave::createXti(file(".Xti"), file(".Fti")));
    }

    fs::path file(std::string_view extension) const
    {
        return bluewave::packetFile(packetDir, "DEMO", extension);
    }
    // Lies in the reply directory, apart from the unpacked packet, so it appears with the first
    // saved reply.
    fs::path upl() const { return upload::replyDirFile(replyDir, "DEMO", upload::ext::Upl); }

    // The area comes from .INF and its index entry from .MIX, both looked up by number. An unknown
    // number throws at value(), so a test has to name an area of demoPacket(). The kind is just
    // passed on: a Qwk context still uses the same unpacked files.
    PacketContext context(std::string_view areaNumber, PacketKind kind = PacketKind::BlueWave) const
    {
        PacketContext c{packetDir, replyDir, "DEMO", kind, {}, {}};
        const auto inf = bluewave::readInf(file(".Inf"));
        const auto at = bluewave::findArea(inf->areas, areaNumber);
        c.area = inf->areas.at(at.value());
        c.areaIndex = bluewave::readMixFor(file(".Mix"), areaNumber).value();
        return c;
    }

    // The index-th message of an area, as the packet window hands it over.
    AnsweredMessage answered(std::string_view areaNumber, std::uint32_t index, const DisplayLines* view)
    {
        const auto mix = bluewave::readMixFor(file(".Mix"), areaNumber).value();
        // Index 0 is the area's first message. The index is not checked against the area's size,
        // so one too large would fetch a message of the next area. answered("30", 0, ...) lands on
        // record 3.
        const std::uint64_t offset = mix.ftiOffset() + std::uint64_t{index} * bluewave::FtiRecord::kSize;
        AnsweredMessage a;
        a.header = bluewave::readFti(file(".Fti"), offset).value();
        // The 16-bit number of the header; a test that needs a larger one overwrites it
        // afterwards.
        a.number = a.header.msgNumber();
        a.ftiOffset = offset;
        // The pointer is stored as it is, so the lines must outlive the use of the returned
        // message.
        a.view = view;
        return a;
    }

    // Documents made here share the store, prompter and netmail script, so a second one sees what
    // the first saved and set.
    std::unique_ptr<CBWRepDoc> makeDoc()
    {
        auto doc = std::make_unique<CBWRepDoc>(store, prompter);
        doc->setClock([] { return kNow; });
        doc->setLocalTime([](std::int64_t) {
            std::tm tm{};
            tm.tm_year = 126;
            // Months count from 0 in std::tm, so 11 is December.
            tm.tm_mon = 11;
            tm.tm_mday = 5;
            return tm;
        });
        // Reads the member at each draw, so a test can change draw after the document was made.
        doc->setRandomSource([this] { return draw; });
        doc->setNetmailAsker(&netmail);
        return doc;
    }

    // A new message in an area, with text, saved once.
    std::unique_ptr<CBWRepDoc> savedNewMessage(std::string_view area, std::string text,
                                               PacketKind kind = PacketKind::BlueWave)
    {
        auto doc = makeDoc();
        // No answered message means a new one: nothing is quoted and no message will be marked as
        // replied.
        doc->initFromOriginal(context(area, kind), nullptr);
        doc->textPane().setText(std::move(text));
        EXPECT_TRUE(doc->writeReply());
        return doc;
    }

    // One byte per .FTI record; the replied mark shows up as 2.
    std::vector<std::uint8_t> xtiStatus() const
    {
        std::vector<std::uint8_t> out;
        for (const auto& r : bluewave::readXtiAll(file(".Xti")))
            out.push_back(r.status());
        return out;
    }

    // Declared before the store, whose file path is built from it; the directory is also the last
    // of these to be destroyed.
    testing::TempDir dir;
    fs::path packetDir;
    fs::path replyDir;
    settings::Store store{platform::ProfileFile(dir / "TARVELO.INI")};
    testing::ScriptedPrompter prompter;
    ScriptedNetmail netmail;
    // The number the random source gives back.
    int draw = 0;
};

// File names count up within the area. A reply that was loaded is written back under its own name
// and into its own record, so there are still two records after the third save.
TEST_F(ReplyDoc, NewRepliesCountUpAndAResavedReplyKeepsItsNameAndRecord)
{
    for (const char* expected : {"12.001", "12.002"}) {
        auto doc = savedNewMessage("12", "text of " + std::string(expected));
        EXPECT_EQ(doc->textFilePath().filename(), expected);
        EXPECT_EQ(doc->record().replyTo(), 0u) << "a new message answers nothing";
    }
    ASSERT_EQ(upload::storedReplyCount(upl()), 2u);

    auto again = makeDoc();
    ASSERT_TRUE(again->loadStoredReply(context("12"), 1));
    // The closing program line was written to the file but is not given back as text, otherwise
    // saving again would add a second one.
    EXPECT_EQ(again->initialText(), "text of 12.001");
    again->textPane().setText("changed");
    ASSERT_TRUE(again->writeReply());

    const auto replies = upload::readReplies(upl());
    // Record 1 was saved last and is still first in the file, which shows it was rewritten in
    // place.
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].fileName(), "12.001");
    EXPECT_EQ(replies[1].fileName(), "12.002");
    EXPECT_EQ(replies[0].echoTag(), "GENERAL");
    EXPECT_EQ(replies[0].date(), static_cast<std::uint32_t>(kNow));
    EXPECT_EQ(readFileBytes(replyDir / "12.001"), "changed\r\n\r\n * Tarvelo 1.20 *\r\n");
    EXPECT_EQ(xtiStatus(), std::vector<std::uint8_t>(6, 0)) << "no replied mark for a new message";
    const auto header = upload::readUplHeader(upl());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->loginName(), "John Doe");
}

// Follows one reply from the answered message to the saved record. The address comes from the
// message's origin, private and crash carry over, and the local flag is added.
TEST_F(ReplyDoc, AReplyTakesItsHeaderFromTheAnsweredMessage)
{
    const LineList view = LineList::fromText("Hi John\r\nThat's all\r\n(#1234)\r\n");
    auto doc = makeDoc();
    const AnsweredMessage message = answered("12", 0, &view);
    doc->initFromOriginal(context("12"), &message);

    const upload::UplRecord& r = doc->record();
    EXPECT_EQ(r.destZone(), 1u);
    EXPECT_EQ(r.destNet(), 2u);
    EXPECT_EQ(r.destNode(), 3u);
    EXPECT_EQ(r.destPoint(), 0u);
    EXPECT_EQ(r.msgAttr(), upload::msg_attr::kPrivate);
    EXPECT_EQ(r.netAttr(), upload::net_attr::kCrash | upload::net_attr::kLocal);
    EXPECT_EQ(r.replyTo(), 1u);
    EXPECT_EQ(r.to(), "Jane Roe");
    EXPECT_EQ(r.from(), "John Doe");
    EXPECT_EQ(r.subject(), "Hello");
    EXPECT_EQ(r.echoTag(), "12") << "the area number until the reply is saved";
    EXPECT_EQ(doc->answeredToName(), "John Doe");
    EXPECT_EQ(doc->areaText(), "12  General chat");
    // The prefix holds the initials of Jane Roe, who wrote the message, not those of the user who
    // answers it.
    EXPECT_EQ(doc->initialText(), "JR>Hi John\r\nJR>That's all\r\nJR>(#1234)\r\n");
    EXPECT_TRUE(doc->routingAvailable());
    // Found in the last non-empty line of the view, "(#1234)".
    EXPECT_EQ(doc->routingText(), "->1234");
    // A quoted reply counts as changed from the start, before anything is typed.
    EXPECT_TRUE(doc->isModified());

    ASSERT_TRUE(doc->writeReply());
    // Saving replaces the area number in the record with the tag.
    EXPECT_EQ(upload::readReply(upl(), 1)->echoTag(), "GENERAL");
    // Record 0 is the answered message; 2 is the replied mark and the others stay untouched.
    EXPECT_EQ(xtiStatus(), (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0}));
}

TEST_F(ReplyDoc, QuoteHeaderAndTrailingEmptyLinesOfTheQuote)
{
    store.set(settings::key::QuoteHeader, "In a message to %T, %FF wrote:%N");
    const LineList view({"Hi", "", ""});
    auto doc = makeDoc();
    const AnsweredMessage message = answered("12", 0, &view);
    doc->initFromOriginal(context("12"), &message);
    EXPECT_EQ(doc->initialText(), "In a message to John Doe, Jane wrote:\r\nJR>Hi\r\n");
    // The two empty lines are skipped, so "Hi" is the line searched for an address and there is
    // none in it.
    EXPECT_FALSE(doc->routingAvailable());
}

// Area 40 has the alias flag, so the sender is the packet's alias instead of the login name.
TEST_F(ReplyDoc, FromFollowsTheAreasAliasFlag)
{
    auto doc = makeDoc();
    doc->initFromOriginal(context("40"), nullptr);
    EXPECT_EQ(doc->record().from(), "Johnny");
}

// An area, one of its messages and whether a reply to it should be private.
struct PrivacyCase {
    const char* name;
    const char* area;
    std::uint32_t message; // index in the area
    bool expectPrivate;
};

class ReplyPrivacy : public ReplyDoc, public ::testing::WithParamInterface<PrivacyCase> {};

// The view is null here, as privacy depends on the header and the area flags and not on the text.
TEST_P(ReplyPrivacy, AreaFlagsDecideOverTheAnsweredMessage)
{
    const PrivacyCase& c = GetParam();
    auto doc = makeDoc();
    const AnsweredMessage message = answered(c.area, c.message, nullptr);
    doc->initFromOriginal(context(c.area), &message);
    EXPECT_EQ(doc->record().isPrivate(), c.expectPrivate);
}

// Area 12 has no privacy flag and passes on what the message had. Area 30 forbids private
// messages, so its private one gets a public reply, and area 31 forbids public ones, so its public
// one gets a private reply.
INSTANTIATE_TEST_SUITE_P(Cases, ReplyPrivacy,
                         ::testing::Values(PrivacyCase{"PrivateStaysPrivate", "12", 0, true},
                                           PrivacyCase{"PublicStaysPublic", "12", 1, false},
                                           PrivacyCase{"PrivateForcedPublic", "30", 0, false},
                                           PrivacyCase{"PublicForcedPrivate", "31", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyDoc, RepliedMarkLandsOnTheAnsweredMessageOnlyEvenWhenNumbersRepeat)
{
    // message 1 of area 30 has the same number as message 1 of area 12
    auto doc = makeDoc();
    const AnsweredMessage message = answered("30", 0, nullptr);
    doc->initFromOriginal(context("30"), &message);
    ASSERT_TRUE(doc->writeReply());
    // Index 3 is the message of area 30. A search for number 1 across the packet would have marked
    // index 0.
    EXPECT_EQ(xtiStatus(), (std::vector<std::uint8_t>{0, 0, 0, 2, 0, 0}));

    // reopened, the reply finds its message by number inside its own area
    ASSERT_TRUE(bluewave::createXti(file(".Xti"), file(".Fti")));
    auto again = makeDoc();
    // The window is at area 12, but the stored record names the tag of area 30, and that is where
    // number 1 must be looked up.
    ASSERT_TRUE(again->loadStoredReply(context("12"), 1));
    ASSERT_TRUE(again->writeReply());
    EXPECT_EQ(xtiStatus(), (std::vector<std::uint8_t>{0, 0, 0, 2, 0, 0}));
}

TEST_F(ReplyDoc, QwkNumberPast65535IsKeptWholeAndMarkedByItsRecord)
{
    auto doc = makeDoc();
    AnsweredMessage message = answered("20", 0, nullptr);
    // Only the number is changed; the offset still points at record 2, which is how the first save
    // can mark the right message.
    message.number = 70000; // the board's full number, the .FTI keeps 16 bits
    // Area 20 is netmail and asks at the save; an empty answer cancels the question without
    // stopping the save.
    netmail.answer.reset();
    doc->initFromOriginal(context("20", PacketKind::Qwk), &message);
    ASSERT_TRUE(doc->writeReply());
    EXPECT_EQ(upload::readReply(upl(), 1)->replyTo(), 70000u);
    EXPECT_EQ(xtiStatus(), (std::vector<std::uint8_t>{0, 0, 2, 0, 0, 0}));

    // Reopened it has only the number: too large to look up, and its low
    // 16 bits (4464, a message of area 12) must not be marked instead.
    ASSERT_TRUE(bluewave::createXti(file(".Xti"), file(".Fti")));
    auto again = makeDoc();
    ASSERT_TRUE(again->loadStoredReply(context("12", PacketKind::Qwk), 1));
    // Moves the reply to the area that does hold a message 4464, so a number cut to 16 bits would
    // show as a mark at index 1.
    again->setAreaText("12  General chat");
    ASSERT_TRUE(again->writeReply());
    EXPECT_EQ(upload::readReply(upl(), 1)->replyTo(), 70000u);
    EXPECT_EQ(xtiStatus(), std::vector<std::uint8_t>(6, 0));
}

// The packet kind, the tagline and the signature setting, which together decide what is added
// below the text.
struct RoundTripCase {
    const char* name;
    PacketKind kind;
    const char* tagline;
    bool autoSign;
};

// Adds the case table to the reply fixture.
class ReplyRoundTrip : public ReplyDoc, public ::testing::WithParamInterface<RoundTripCase> {};

// What a save adds below the text has to come off again on loading. Otherwise signature, tagline
// or closing line would pile up with each save.
TEST_P(ReplyRoundTrip, StoredReplyGivesBackTextTaglineAndSavesTheSameFile)
{
    const RoundTripCase& c = GetParam();
    store.set(settings::key::Signature, "Bye%NJohn");
    store.set(settings::key::AutoSign, c.autoSign ? 1 : 0);

    auto doc = makeDoc();
    doc->initFromOriginal(context("12", c.kind), nullptr);
    doc->setTagline(c.tagline);
    // The empty line in the middle belongs to the message and must not be taken for the start of
    // the added part.
    doc->textPane().setText("Hello\r\n\r\nworld");
    ASSERT_TRUE(doc->writeReply());
    const std::string first = readFileBytes(replyDir / "12.001");
    EXPECT_EQ(first.find("Bye\r\nJohn") != std::string::npos, c.autoSign);

    // Two rounds, so that the second one loads a file that was itself written from a loaded reply.
    for (int save = 0; save < 2; ++save) {
        auto again = makeDoc();
        ASSERT_TRUE(again->loadStoredReply(context("12", c.kind), 1));
        EXPECT_EQ(again->initialText(), "Hello\r\n\r\nworld");
        EXPECT_EQ(again->tagline(), c.tagline);
        // No answered message is at hand, so there is no line to take an address from.
        EXPECT_FALSE(again->routingAvailable());
        ASSERT_TRUE(again->writeReply());
        // Compared with the first file byte for byte, as a stray blank line would be easy to miss
        // in the text alone.
        EXPECT_EQ(readFileBytes(replyDir / "12.001"), first);
    }
    EXPECT_EQ(upload::storedReplyCount(upl()), 1u);
    EXPECT_TRUE(prompter.texts().empty());
}

// Signed and bare files occur for both packet kinds, and one Blue Wave case has a signature but no
// tagline, where the signature has to be recognised without a tagline below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyRoundTrip,
    ::testing::Values(RoundTripCase{"BlueWaveTaglineSigned", PacketKind::BlueWave, "So long", true},
                      RoundTripCase{"BlueWaveBare", PacketKind::BlueWave, "", false},
                      RoundTripCase{"BlueWaveNoTaglineSigned", PacketKind::BlueWave, "", true},
                      RoundTripCase{"QwkTaglineSigned", PacketKind::Qwk, "So long", true},
                      RoundTripCase{"QwkBare", PacketKind::Qwk, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// For a QWK packet the text is followed by a tear line and one line that also carries the tagline.
// This file ends without a line end, unlike the Blue Wave ones.
TEST_F(ReplyDoc, QwkTearBlockInTheSavedFile)
{
    auto doc = makeDoc();
    doc->initFromOriginal(context("12", PacketKind::Qwk), nullptr);
    doc->setTagline("Bye");
    doc->textPane().setText("Hi");
    ASSERT_TRUE(doc->writeReply());
    EXPECT_EQ(readFileBytes(replyDir / "12.001"), "Hi\r\n\r\n---\r\n * TQ  * Bye");
}

TEST_F(ReplyDoc, StoredReplyThatCannotBeReadSaysWhich)
{
    // The returned document is dropped at once; the record and the text file it wrote are what the
    // test needs.
    savedNewMessage("12", "first");
    fs::remove(replyDir / "12.001");
    auto doc = makeDoc();
    prompter.expect(std::string(text::CantOpen) + (replyDir / "12.001").string(), Answer::Ok);
    EXPECT_FALSE(doc->loadStoredReply(context("12"), 1));
    // The record was read before the text file failed, so the area is known and the document stays
    // tied to record 1.
    EXPECT_EQ(doc->areaText(), "12  General chat");
    // saving repairs the reply in place instead of adding a record
    doc->textPane().setText("again");
    ASSERT_TRUE(doc->writeReply());
    EXPECT_EQ(upload::storedReplyCount(upl()), 1u);
    EXPECT_EQ(readFileBytes(replyDir / "12.001"), "again\r\n\r\n * Tarvelo 1.20 *\r\n");

    // There is one stored reply, so record 2 does not exist.
    prompter.expect(std::string(text::CantOpen) + upl().string(), Answer::Ok);
    EXPECT_FALSE(doc->loadStoredReply(context("12"), 2));
}

TEST_F(ReplyDoc, StoredReplyNamingAFileOutsideTheReplyDirectoryIsNotRead)
{
    savedNewMessage("12", "first");
    // The file really exists one level above the reply directory, so the name and not a missing
    // file is the reason it is refused.
    dir.write("secret", "not a reply");
    upload::UplRecord r = *upload::readReply(upl(), 1);
    r.setFileName("../secret");
    ASSERT_TRUE(upload::rewriteReply(upl(), 1, r));

    auto doc = makeDoc();
    EXPECT_FALSE(doc->loadStoredReply(context("12"), 1));
    EXPECT_EQ(doc->initialText(), "");
    // An empty path shows that the document did not take over the name from the record.
    EXPECT_TRUE(doc->textFilePath().empty());
    EXPECT_TRUE(prompter.wasShown(std::string(text::CantOpen) + (replyDir / "../secret").string()));
}

// The window offers area 12, but the record has a tag the packet does not know. Loading and saving
// must not move the reply to area 12 or replace its flags.
TEST_F(ReplyDoc, StoredReplyOfAnAreaThePacketLacksKeepsItsTagAndFlags)
{
    savedNewMessage("12", "first");
    upload::UplRecord r = *upload::readReply(upl(), 1);
    r.setEchoTag("GONE");
    r.setAreaFlags(0x0041);
    ASSERT_TRUE(upload::rewriteReply(upl(), 1, r));

    auto doc = makeDoc();
    ASSERT_TRUE(doc->loadStoredReply(context("12"), 1));
    ASSERT_TRUE(doc->writeReply());
    EXPECT_EQ(upload::readReply(upl(), 1)->echoTag(), "GONE");
    EXPECT_EQ(upload::readReply(upl(), 1)->areaFlags(), 0x0041u);
}

// The choice arrives as the text of the area list, number and title with two blanks between them.
// At the save it sets the tag, the flags and the file name, which becomes 30.001 although the
// reply was begun in area 12.
TEST_F(ReplyDoc, PickingAnotherAreaTakesItsRecordAtSave)
{
    auto doc = makeDoc();
    doc->initFromOriginal(context("12"), nullptr);
    doc->setAreaText("30  No private");
    ASSERT_TRUE(doc->writeReply());
    const auto r = upload::readReply(upl(), 1);
    EXPECT_EQ(r->fileName(), "30.001");
    EXPECT_EQ(r->echoTag(), "NOPRIV");
    EXPECT_EQ(r->areaFlags(), forge::kAreaNoPrivate);
}

// The question starts from what the record holds, and an answer replaces the attributes as a whole
// instead of adding to them.
TEST_F(ReplyDoc, NetmailIsAskedAtEverySaveAndRebuildsTheAttributes)
{
    auto doc = makeDoc();
    const AnsweredMessage message = answered("20", 0, nullptr);
    doc->initFromOriginal(context("20"), &message);

    // The local flag is part of the answer but not of the saved record, which keeps hold and
    // crash.
    netmail.answer = NetmailInfo{2, 3, 4, 5,
                                 upload::net_attr::kHold | upload::net_attr::kLocal | upload::net_attr::kCrash};
    ASSERT_TRUE(doc->writeReply());
    auto r = upload::readReply(upl(), 1);
    // The first question offers the address the answered message came from, with the local flag
    // set when the reply was begun.
    EXPECT_EQ(netmail.starts.at(0), (NetmailInfo{1, 2, 3, 0, upload::net_attr::kLocal}));
    EXPECT_EQ(r->destZone(), 2u);
    EXPECT_EQ(r->destPoint(), 5u);
    EXPECT_EQ(r->netAttr(), upload::net_attr::kHold | upload::net_attr::kCrash);
    EXPECT_TRUE(r->isNetmail());

    netmail.answer = NetmailInfo{2, 3, 4, 5, 0};
    ASSERT_TRUE(doc->writeReply());
    // The second question starts with what the first one stored.
    EXPECT_EQ(netmail.starts.at(1).attributes, upload::net_attr::kHold | upload::net_attr::kCrash);
    EXPECT_EQ(upload::readReply(upl(), 1)->netAttr(), 0u) << "every box cleared";

    // Cancel keeps what the record had
    netmail.answer.reset();
    auto other = makeDoc();
    other->initFromOriginal(context("20"), &message);
    ASSERT_TRUE(other->writeReply());
    // This document was new, so it became record 2. The save went through, but without an answer
    // the record is not turned into netmail.
    r = upload::readReply(upl(), 2);
    EXPECT_EQ(r->netAttr(), upload::net_attr::kLocal);
    EXPECT_FALSE(r->isNetmail());
}

// The original goes out first and each further name gets a record and a text file of its own,
// numbered on from 20.001. The area is netmail, so the question comes once for each of the three.
TEST_F(ReplyDoc, CarbonCopyToTwoNamesInANetmailAreaMakesThreeRecords)
{
    netmail.answer = NetmailInfo{1, 2, 3, 0, upload::net_attr::kCrash};
    auto doc = makeDoc();
    doc->initFromOriginal(context("20"), nullptr);
    // Set after initFromOriginal(), which fills the record.
    doc->record().setTo("Main Person");
    doc->textPane().setText("Copy me");
    const std::string longName(40, 'L');

    EXPECT_EQ(doc->carbonCopy({"Bob Two", longName}), CloseResult::Closed);

    EXPECT_EQ(netmail.starts.size(), 3u);
    const auto replies = upload::readReplies(upl());
    ASSERT_EQ(replies.size(), 3u);
    // The record takes 35 characters of a name, so the 40 letters are cut there, while the list
    // file keeps them in full.
    const std::vector<std::string> to = {"Main Person", "Bob Two", std::string(35, 'L')};
    const std::vector<std::string> names = {"20.001", "20.002", "20.003"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(replies[i].to(), to[i]);
        EXPECT_EQ(replies[i].fileName(), names[i]);
        EXPECT_TRUE(replies[i].isNetmail());
        EXPECT_EQ(readFileBytes(replyDir / names[i]), "Copy me\r\n\r\n * Tarvelo 1.20 *\r\n");
    }
    EXPECT_EQ(readFileBytes(replyDir / "CCList.txt"), "Bob Two\r\n" + longName + "\r\n");
    // After the copies the document stands for the original again, with its addressee and file
    // name, and counts as saved.
    EXPECT_EQ(doc->record().to(), "Main Person");
    EXPECT_EQ(doc->textFilePath().filename(), "20.001");
    EXPECT_FALSE(doc->isModified());
}

TEST_F(ReplyDoc, CarbonCopyListThatCannotBeWrittenSendsNoCopies)
{
    // an older list must not be read back in its place
    dir.makeDir("DEMO.rpy/CCList.txt/old");
    auto doc = makeDoc();
    doc->initFromOriginal(context("12"), nullptr);
    EXPECT_EQ(doc->carbonCopy({"Bob Two"}), CloseResult::Closed);
    // The original was saved before the list failed, so it is stored and the window may close;
    // just the copy is left out.
    EXPECT_EQ(upload::storedReplyCount(upl()), 1u);
    ASSERT_EQ(prompter.texts().size(), 1u);
    EXPECT_TRUE(prompter.texts()[0].starts_with(text::CantWrite));
}

// Settings are UTF-8 and packet texts CP437, so they are converted before use: the u umlaut C3 BC
// becomes 81, the sharp s C3 9F becomes E1 and the closing guillemet C2 BB becomes AF.
TEST_F(ReplyDoc, SettingsTextsInUtf8MeetThePacketAsCp437)
{
    store.set(settings::key::Signature, "Tsch\xC3\xBC\xC3\x9F%NJohn");
    store.set(settings::key::QuotePrefix, "\xC2\xBB%f> ");
    store.set(settings::key::AutoSign, 1);
    EXPECT_EQ(makeDoc()->signature(), "Tsch\x81\xE1\r\nJohn");

    const LineList view({"Hi"});
    auto doc = makeDoc();
    const AnsweredMessage message = answered("12", 0, &view);
    doc->initFromOriginal(context("12"), &message);
    EXPECT_EQ(doc->initialText(), "\xAFJ> Hi\r\n");
    doc->textPane().setText("Hi");
    ASSERT_TRUE(doc->writeReply());
    // The signature stands between the text and the closing line, with one empty line above it.
    EXPECT_EQ(readFileBytes(replyDir / "12.001"), "Hi\r\n\r\nTsch\x81\xE1\r\nJohn\r\n * Tarvelo 1.20 *\r\n");
}

// With the setting absent the reply is stored without a question. With 1, Cancel leaves the window
// open and No closes it without storing, so the count stays at the one reply from before.
TEST_F(ReplyDoc, SaveAndCloseAsksOnlyWhenAskSaveReplyIsOne)
{
    auto quiet = makeDoc();
    quiet->initFromOriginal(context("12"), nullptr);
    EXPECT_EQ(quiet->saveAndClose(), CloseResult::Closed);
    EXPECT_EQ(upload::storedReplyCount(upl()), 1u);
    EXPECT_FALSE(quiet->isModified());

    store.set(settings::key::AskSaveReply, 1);
    auto asking = makeDoc();
    asking->initFromOriginal(context("12"), nullptr);
    prompter.expect(std::string(text::SaveMessage), Answer::Cancel);
    EXPECT_EQ(asking->saveAndClose(), CloseResult::StaysOpen);
    prompter.expect(std::string(text::SaveMessage), Answer::No);
    EXPECT_EQ(asking->saveAndClose(), CloseResult::Closed);
    EXPECT_EQ(upload::storedReplyCount(upl()), 1u);
}

// closeWindow() tells whether the window may go. closeForPacket() returns the answer itself, so
// that the caller can stop closing the packet.
TEST_F(ReplyDoc, ClosingTheWindowAsksOnlyAfterAChange)
{
    auto stored = savedNewMessage("12", "kept");
    auto doc = makeDoc();
    ASSERT_TRUE(doc->loadStoredReply(context("12"), 1));
    // No prompt is scripted here, as a reply that was merely loaded counts as unchanged.
    EXPECT_EQ(doc->closeWindow(), CloseResult::Closed);

    doc->textPane().setText("kept\r\nand more");
    prompter.expect(std::string(text::SaveMessage), Answer::Cancel);
    EXPECT_EQ(doc->closeWindow(), CloseResult::StaysOpen);
    prompter.expect(std::string(text::SaveMessage), Answer::Yes);
    EXPECT_EQ(doc->closeWindow(), CloseResult::Closed);
    EXPECT_EQ(readFileBytes(replyDir / "12.001"), "kept\r\nand more\r\n\r\n * Tarvelo 1.20 *\r\n");

    // The text was stored just before, yet closing for the packet still puts the question.
    prompter.expect(std::string(text::SaveMessage), Answer::Cancel);
    EXPECT_EQ(doc->closeForPacket(), Answer::Cancel);
    prompter.expect(std::string(text::SaveMessage), Answer::No);
    EXPECT_EQ(doc->closeForPacket(), Answer::No);
}

TEST_F(ReplyDoc, AFailedWriteKeepsTheWindowOpen)
{
    auto doc = makeDoc();
    doc->initFromOriginal(context("12"), nullptr);
    // Removed after the reply was set up, so that the write is the step that fails.
    fs::remove_all(replyDir);
    EXPECT_EQ(doc->saveAndClose(), CloseResult::StaysOpen);
    // Still marked as changed, so the text is not taken for saved.
    EXPECT_TRUE(doc->isModified());
    ASSERT_EQ(prompter.texts().size(), 1u);
    EXPECT_TRUE(prompter.texts()[0].starts_with(text::CantWrite));

    prompter.clearShown();
    prompter.expect(std::string(text::SaveMessage), Answer::Yes);
    // The user said Yes but nothing could be stored, so the result is turned into Cancel.
    EXPECT_EQ(doc->closeForPacket(), Answer::Cancel) << "the packet must not close over a lost reply";
}

TEST_F(ReplyDoc, RoutingWithReceiptGoesOnTopAndMakesThePrivate)
{
    const LineList view({"Text", "(#1234)"});
    auto doc = makeDoc();
    RecordingView sink;
    doc->addView(sink);
    // Index 1 is the public message of area 12, so a private reply later on can only come from the
    // routing.
    AnsweredMessage message = answered("12", 1, &view);
    doc->initFromOriginal(context("12"), &message);
    ASSERT_FALSE(doc->record().isPrivate());
    doc->textPane().setText("Hello");
    doc->insertRouting(true);
    EXPECT_EQ(doc->textPane().text(), "->1234<-\r\nHello");
    EXPECT_TRUE(doc->record().isPrivate());
    // Exactly one hint: setting up the reply and its text sent none to this view, the change to
    // private did.
    EXPECT_EQ(sink.hints, std::vector<int>{kHintReplyAttributes});
}

TEST_F(ReplyDoc, TagListChoosesAtRandomOnlyForAReplyWithoutTagline)
{
    // The line starting with a semicolon is a comment and is left out, and @FN@ becomes the first
    // name. The list is sorted without regard to case; by plain bytes "Hi Jane!" would come before
    // "alpha".
    const auto tags = dir.write("tags.txt", "; mine\r\nzeta\r\nHi @FN@!\r\nalpha\r\n");
    store.set(settings::key::TagLineFile, tags.string());
    auto doc = makeDoc();
    doc->initFromOriginal(context("12"), nullptr);
    // A high draw picks the last of the three entries, index 2.
    draw = 32767;
    const TagList list = doc->fillTagList("Jane Doe");
    EXPECT_EQ(list.entries, (std::vector<std::string>{"alpha", "Hi Jane!", "zeta"}));
    EXPECT_EQ(list.selected, 2u);
    EXPECT_EQ(doc->tagline(), "zeta");

    // A draw of 0 would point at another entry, so an unchanged tagline shows that nothing was
    // chosen this time.
    draw = 0;
    EXPECT_FALSE(doc->fillTagList("Jane Doe").selected.has_value());
    EXPECT_EQ(doc->tagline(), "zeta");
}

TEST_F(ReplyDoc, ReplyFontDefaultsToTheFixedPitchFontAndIsStored)
{
    auto doc = makeDoc();
    // Empty means no font was stored, and the default applies.
    EXPECT_FALSE(doc->replyFont().has_value());
    RecordingView sink;
    doc->addView(sink);
    settings::FontRecord font;
    font.height = -12;
    font.faceName = "Mono";
    doc->setReplyFont(font);
    EXPECT_EQ(sink.hints, std::vector<int>{kHintReplyFontChanged});
    // A new document reads the font from the shared store, which shows it was saved and not just
    // kept in the first one.
    EXPECT_EQ(makeDoc()->replyFont(), font);
}

TEST(ReplyDocTitle, NamesEntryOrReply)
{
    EXPECT_EQ(CBWRepDoc::windowTitle("DEMO.SU1", true), "DEMO.SU1 (Entry)");
    EXPECT_EQ(CBWRepDoc::windowTitle("DEMO.SU1", false), "DEMO.SU1 (Reply)");
}

} // namespace
} // namespace tarvelo::replies
