/*
 * Runs whole packet documents against real files: opening a packet, taking over an earlier reply
 * packet, and closing. Opening unpacks into a packet directory, makes a reply directory named
 * after the packet id, refreshes the board copy and the status file, and picks the first message
 * to show. Closing goes through saveModified, which packs the status file back, deletes the packet
 * or saves replies as the settings or the user's answers say, and returns false when the window
 * must stay open. Settings have to be in the store, and answers in the prompter, before the step
 * that uses them. The recurring rule is that mail and replies stay on disk until their replacement
 * is known to be good.
 */
#include "bluewave/tarvelo_doc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bluewave/doc_texts.h"
#include "bluewave/packet_files.h"
#include "doc_fixture.h"
#include "platform/dir_lock.h"
#include "platform/temp_names.h"

namespace tarvelo::bluewave {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using fixture::fileHolds;

// Lists the names in a directory, sorted because directory_iterator gives them in no fixed order
// and the tests compare whole lists.
std::vector<std::string> fixtureEntries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PacketDocument : public fixture::DocFixture {
protected:
    // Leaves a reply where the document looks for one on closing: DEMO.UPL and the text file
    // 1.001. The document must be open already, since its reply directory is where they go.
    void putReply(const CTarveloDoc& doc)
    {
        testing::writeFileBytes(doc.replyDirectory() / "DEMO.UPL", std::string(256 + 320, '\0'));
        testing::writeFileBytes(doc.replyDirectory() / "1.001", "my reply\r\n");
    }
};

TEST_F(PacketDocument, OpensAZippedBlueWavePacket)
{
    // The name is in lower case on purpose: the path must come back unchanged, while the title is
    // expected in capitals.
    const fs::path packet = makePacket(fixture::kDemoPacket, "demo.su1");
    auto doc = open(packet);
    ASSERT_TRUE(doc);

    EXPECT_EQ(doc->packetId(), "DEMO");
    EXPECT_EQ(doc->packetKind(), PacketKind::BlueWave);
    EXPECT_EQ(doc->pathName(), packet.string()); // the case of the path is kept
    EXPECT_EQ(doc->title(), "DEMO.SU1");
    // True here for a packet file. OpenByInfPath expects false for an INF inside the temporary
    // directory.
    EXPECT_TRUE(doc->setPathName(packet.string()));
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(doc->numberOfMessages(), 3u);

    EXPECT_EQ(doc->replyDirectory(), root_ / "DEMO.rpy");
    EXPECT_EQ(fs::status(doc->replyDirectory()).permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_EQ(doc->listIndexFile().parent_path(), doc->packetDirectory());

    // One status record per message; the personal message shown is marked read.
    const std::string xti = testing::readFileBytes(doc->packetFile(".XTI"));
    // Three messages give three records of two bytes. The fifth byte is the status of the third
    // message, the one addressed to the user, which opening has just shown. The length 6 keeps the
    // zeros in the string.
    EXPECT_EQ(xti, std::string("\0\0\0\0\x01\0", 6));

    const std::string inf = testing::readFileBytes(doc->packetFile(".INF"));
    const std::string copy = testing::readFileBytes(mail_ / "DEMO.Inf");
    EXPECT_EQ(copy, inf);
    // Stops the test before the two indexes below could read past a copy that came out too short.
    ASSERT_GT(copy.size(), 301u);
    EXPECT_EQ(copy[75], 22);
    // Byte 301 is the header's QWK flag; zero goes with the Blue Wave kind expected above.
    EXPECT_EQ(copy[301], 0);

    // Mail to the user: the Personal list, in the area the message belongs to.
    EXPECT_EQ(doc->personalCount(), 1u);
    EXPECT_TRUE(doc->position().personalList);
    EXPECT_EQ(doc->position().header.subject(), "For you");
    EXPECT_EQ(doc->position().areaInfo.echoTag(), "CHAT");
    EXPECT_EQ(doc->messageText(), "Hi John");
    // Exactly one hint: opening tells the view once that a message is there, not once for the area
    // and again for the message.
    EXPECT_EQ(view_.hints, std::vector<int>{kHintNewMessage});
}

TEST_F(PacketDocument, AStaleBoardCopyIsReplacedWhateverDiffers)
{
    const fs::path packet = makePacket();
    const fs::path copyPath = mail_ / "DEMO.Inf";
    std::string current;
    {
        // The first opening writes a correct copy for the stale variants to be made from. The
        // block closes this document before the others open the same packet.
        auto doc = open(packet);
        ASSERT_TRUE(doc);
        current = testing::readFileBytes(copyPath);
    }
    ASSERT_GT(current.size(), InfHeader::kSize + 8);
    std::string headerByte = current;
    // XOR with a value other than zero changes the byte whatever it held, so this copy surely
    // differs from the current one.
    headerByte[10] = static_cast<char>(headerByte[10] ^ 0x5A);
    std::string areaByte = current;
    // Byte 8 behind the header lies in the first area's echo tag. A comparison of headers alone
    // would miss it.
    areaByte[InfHeader::kSize + 8] = static_cast<char>(areaByte[InfHeader::kSize + 8] ^ 0x5A);
    const std::pair<const char*, std::string> stale[] = {
        {"a header byte differs", headerByte},
        {"an area byte differs", areaByte},
        {"cut after the header", current.substr(0, InfHeader::kSize)},
        {"longer", current + std::string(80, 'x')},
    };
    for (const auto& [what, bytes] : stale) {
        SCOPED_TRACE(what);
        testing::writeFileBytes(copyPath, bytes);
        auto doc = open(packet);
        ASSERT_TRUE(doc);
        EXPECT_EQ(testing::readFileBytes(copyPath), current);
    }
    // Only the copy and the packet are left in the mail folder, so replacing the copy leaves no
    // work file behind.
    EXPECT_EQ(fixtureEntries(mail_), (std::vector<std::string>{"DEMO.Inf", packet.filename().string()}));
}

TEST_F(PacketDocument, WithoutPersonalMailEntersTheFirstAreaWithMessages)
{
    // A mail path the test never creates: opening has to succeed without that folder.
    store_.set(settings::key::DefaultMailPath, (scratch_ / "nomail").string());
    auto doc = open(makePacket(R"(
id DEMO
login Nobody Here
area 1 | EMPTY | Empty
area 2 | FULL | Full
message
area 2
from A
to B
subject Only one
text Text
end
)"));
    ASSERT_TRUE(doc);
    // No message is addressed to "Nobody Here", so the Personal list is empty, and area 1 holds
    // nothing; the document goes on to area 2.
    EXPECT_FALSE(doc->position().personalList);
    EXPECT_EQ(doc->position().area.areaNumber(), "2");
    EXPECT_EQ(doc->position().header.subject(), "Only one");
}

TEST_F(PacketDocument, APacketWithoutMessagesShowsTheEmptyAreaText)
{
    auto doc = open(makePacket("id DEMO\nlogin Me\narea 1 | A | A\n"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->messageText(), text::EmptyArea);
    // No messages means no status records, but the file is still made. The view still gets its
    // hint, or it would not show the empty-area text.
    EXPECT_EQ(fs::file_size(doc->packetFile(".XTI")), 0u);
    EXPECT_EQ(view_.hints, std::vector<int>{kHintNewMessage});
}

struct InfPathCase {
    const char* name;
    // Written over byte 301 of the INF: 0 stands for Blue Wave and 1 for a converted QWK packet.
    std::uint8_t qwkFlag;
    bool messagesDat;
    PacketKind kind;
};

// Opens the INF in an unpacked directory instead of a packet file, with the QWK flag and the
// presence of MESSAGES.DAT set by the case.
class OpenByInfPath : public fixture::DocFixture,
                      public ::testing::WithParamInterface<InfPathCase> {};

TEST_P(OpenByInfPath, Byte301DecidesTheKind)
{
    packets::CurrentPacket current = unpackedByHand();
    const fs::path dir = current.tempDirectory;
    std::string inf = testing::readFileBytes(dir / "DEMO.INF");
    inf[301] = static_cast<char>(GetParam().qwkFlag);
    testing::writeFileBytes(dir / "DEMO.INF", inf);
    // One blank 128-byte block is enough to make the directory look like a QWK packet. The flag in
    // the INF must still win.
    if (GetParam().messagesDat)
        testing::writeFileBytes(dir / "MESSAGES.DAT", std::string(128, ' '));

    auto doc = openUnpacked((dir / "DEMO.INF").string(), current);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->packetKind(), GetParam().kind);
    EXPECT_FALSE(doc->setPathName((dir / "DEMO.INF").string())); // never a recent file
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenByInfPath,
    ::testing::Values(InfPathCase{"BlueWaveDespiteMessagesDat", 0, true, PacketKind::BlueWave},
                      InfPathCase{"ConvertedQwk", 1, false, PacketKind::Qwk}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacketDocument, QwkPacketWithoutConversionFailsWithAMessage)
{
    packets::CurrentPacket current = unpackedByHand("kind qwk\nid DEMO\nlogin Me\narea 1 | A | A\n");
    // No conversion is hooked up in this test, so a QWK packet cannot be turned into Blue Wave
    // files. The document must say so and refuse to open.
    prompter_.expect(std::string(text::QwkConversionMissing), Answer::Ok);
    EXPECT_FALSE(openUnpacked((mail_ / "DEMO.QWK").string(), current));
}

TEST_F(PacketDocument, MissingFtiIsReportedAndLeavesNoReplyDirectory)
{
    packets::CurrentPacket current = unpackedByHand();
    const fs::path fti = current.tempDirectory / "DEMO.FTI";
    fs::remove(fti);
    prompter_.expect(std::string(text::CantFind) + fti.string(), Answer::Ok);
    EXPECT_FALSE(openUnpacked((mail_ / "DEMO.SU1").string(), current));
    // A failed opening takes back what it made: a reply directory left here would look like
    // unsaved replies of this board.
    EXPECT_FALSE(fs::exists(root_ / "DEMO.rpy"));
}

// Regression: an archive that held no packet files was reported as
// "Can't Find <temp dir>/.FTI", a name made from the empty packet id.
// Another running copy of the program holds the packet's reply directory.
// The path goes in the text: a caption would cut it short.
TEST_F(PacketDocument, AReplyDirectoryInUseIsNamedInTheText)
{
    const fs::path packet = makePacket();
    const fs::path replyDir = root_ / (packet.stem().string() + ".rpy");
    ASSERT_TRUE(platform::makePrivateDirectory(replyDir));
    // The lock is kept in a named variable so that it lasts until the test ends; a temporary would
    // let go of the directory before the packet is opened.
    const auto held = platform::DirectoryLock::acquire(replyDir);
    ASSERT_TRUE(held);

    prompter_.clearShown();
    EXPECT_FALSE(open(packet));
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_EQ(prompter_.shown()[0].text, "Reply Directory In Use\r\n" + replyDir.string());
    EXPECT_EQ(prompter_.shown()[0].caption, "");
}

TEST_F(PacketDocument, AnArchiveWithoutPacketFilesNamesThePacket)
{
    const fs::path whole = makePacket();
    const std::string bytes = testing::readFileBytes(whole);
    // Half of a real archive, so this one fails in the unpacker. OTHER.SU1 below unpacks well but
    // holds just a note, and fails only when the packet files are looked for.
    const fs::path truncated = scratch_.write("mail/CUT.SU1", bytes.substr(0, bytes.size() / 2));
    const fs::path note = scratch_.write("note.txt", "not a packet");
    const fs::path otherZip = mail_ / "OTHER.SU1";
    ASSERT_EQ(packets::packFiles(store_.get(settings::key::CloseZip), otherZip, note.string(),
                                 prompter_, yield_),
              packets::ArchiverRun::Ran);

    prompter_.clearShown();
    EXPECT_FALSE(open(otherZip));
    EXPECT_EQ(prompter_.texts(), std::vector<std::string>{"Can't Find Packet Files In " + otherZip.string()});
    // With no packet files there is no packet id. A reply directory named after the empty id would
    // be plain ".rpy", so its absence shows that opening stopped before that step.
    EXPECT_FALSE(fs::exists(root_ / ".rpy"));

    // A packet cut short no longer unpacks at all: the archiver's failure is told.
    prompter_.clearShown();
    packets::CurrentPacket current;
    // Calls unpack directly, so its result can be told apart from a document that merely failed to
    // open. The damaged packet itself must stay where it is.
    EXPECT_EQ(packets::unpack(truncated, store_, prompter_, yield_, current),
              packets::UnpackResult::ArchiverFailed);
    ASSERT_EQ(prompter_.texts().size(), 1u);
    EXPECT_NE(prompter_.texts()[0].find("while unpacking CUT.SU1; the packet was not opened"), std::string::npos);
    EXPECT_TRUE(fs::exists(truncated));
    EXPECT_FALSE(fs::exists(root_ / ".rpy"));
}

TEST_F(PacketDocument, NeverWritesThroughALinkInThePacketDirectory)
{
    packets::CurrentPacket current = unpackedByHand();
    const fs::path outside = scratch_.write("outside.bin", "keep me");
    // Both names are files the document writes while it opens. Opening them in the usual way would
    // follow the link and overwrite outside.bin.
    fs::create_symlink(outside, current.tempDirectory / "DEMO.XTI");
    fs::create_symlink(outside, current.tempDirectory / "Personal.Idx");
    auto doc = openUnpacked((mail_ / "DEMO.SU1").string(), current);
    ASSERT_TRUE(doc);
    EXPECT_EQ(testing::readFileBytes(outside), "keep me");
    // symlink_status looks at the entry itself; plain status would follow a link and find a
    // regular file either way. The link has to be replaced, not merely left unwritten.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(doc->packetFile(".XTI"))));
    EXPECT_EQ(doc->personalCount(), 1u);
}

// Files the document makes are the user's own: readable and writable by
// the owner, whatever the stack held for the creation mode.
TEST_F(PacketDocument, FilesItMakesAreOwnerReadWrite)
{
    packets::CurrentPacket current = unpackedByHand();
    // Removed so that the document has to create the status file itself; an existing one would
    // keep the mode it came with.
    fs::remove(current.tempDirectory / "DEMO.XTI");
    auto doc = openUnpacked((mail_ / "DEMO.SU1").string(), current);
    ASSERT_TRUE(doc);
    for (const char* name : {"DEMO.XTI", "Personal.Idx"}) {
        const auto perms = fs::status(current.tempDirectory / name).permissions();
        EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << name;
    }
}

// A packet without a status file gets one record of zeros per message,
// then the message shown is marked read: the bytes the reader always wrote.
class NewStatusFile : public fixture::DocFixture,
                      public ::testing::WithParamInterface<std::size_t> {};

TEST_P(NewStatusFile, HoldsZerosAndTheReadMarkOfTheMessageShown)
{
    const std::size_t messages = GetParam();
    packets::CurrentPacket current =
        unpackedByHand("id DEMO\nlogin John Doe\narea 1 | A | A\nmessage\nto Y\ntext t\nend\n");
    const fs::path dir = current.tempDirectory;
    const FtiRecord first = readFti(dir / "DEMO.FTI", 0).value();
    // Repeats one record to get the wanted number of messages, then sets the area's total in the
    // MIX to match. The two must agree, or the area would point at messages that do not exist.
    ASSERT_TRUE(writeFti(dir / "DEMO.FTI", std::vector<FtiRecord>(messages, first)));
    std::vector<MixRecord> mix = readMix(dir / "DEMO.MIX");
    mix.at(0).setTotal(static_cast<std::uint16_t>(messages));
    ASSERT_TRUE(writeMix(dir / "DEMO.MIX", mix));
    fs::remove(dir / "DEMO.XTI");

    auto doc = openUnpacked((mail_ / "DEMO.SU1").string(), current);
    ASSERT_TRUE(doc);
    // With two bytes a record, 2048 messages fill 4096 bytes exactly, 2049 go one record over, and
    // 5000 take two full blocks and a part. Zero messages give an empty file, so the read mark is
    // set only when there is a first byte.
    std::string expected(messages * XtiRecord::kSize, '\0');
    if (messages > 0)
        expected[0] = static_cast<char>(xti_flag::kRead);
    EXPECT_EQ(testing::readFileBytes(dir / "DEMO.XTI"), expected);
}

// Across the 4 KiB blocks the zeros were once written in.
INSTANTIATE_TEST_SUITE_P(Sizes, NewStatusFile, ::testing::Values(0, 1, 2048, 2049, 5000));

// --- the old reply packet ----------------------------------------------------

struct OldReplyCase {
    const char* name;
    // What to do with an earlier reply packet: 0 opens it, 1 deletes it and 2 asks.
    int handling;
    std::optional<Answer> answer; // the question is asked when set
    bool opened;
};

class OldReplyPacket : public fixture::DocFixture,
                       public ::testing::WithParamInterface<OldReplyCase> {};

TEST_P(OldReplyPacket, ReplyHandlingDecides)
{
    const fs::path packet = makePacket();
    const fs::path old = makeOldReplyPacket("DEMO.UPL", std::string(256, '\0'));
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from zero, so 124 and 2 appear as 24 and 03 in the
    // question; hour 21 appears as 09 PM.
    when.tm_year = 124;
    when.tm_mon = 2;
    when.tm_mday = 17;
    when.tm_hour = 21;
    when.tm_min = 5;
    const struct timespec times[2] = {{timegm(&when), 0}, {timegm(&when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    store_.set(settings::key::ReplyHandling, GetParam().handling);
    if (GetParam().answer) {
        prompter_.expect("A Reply file from 03/17/24 at 09:05 PM exists.\r\nDo you want to open "
                         "this file ?\r\nAnswering No will delete this file.",
                         *GetParam().answer);
    }
    auto doc = open(packet);
    ASSERT_TRUE(doc);
    // Opening copies the replies out and leaves the old packet on disk, so both files exist.
    // Refusing deletes the old packet and leaves nothing in the reply directory.
    EXPECT_EQ(fs::exists(doc->replyDirectory() / "DEMO.UPL"), GetParam().opened);
    EXPECT_EQ(fs::exists(old), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, OldReplyPacket,
    ::testing::Values(OldReplyCase{"AlwaysOpen", 0, std::nullopt, true},
                      OldReplyCase{"AlwaysDelete", 1, std::nullopt, false},
                      OldReplyCase{"AskYes", 2, Answer::Yes, true},
                      OldReplyCase{"AskNo", 2, Answer::No, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Regression: an earlier reply packet that could not be unpacked left the
// reply directory empty without a word, and the next save replaced it with
// only the new replies.
struct BrokenOldPacketCase {
    const char* name;
    int handling;
    bool zipWithoutUpl;        // else bytes that are no archive
    bool earlierCopyAside;     // DEMO.New.old is there already
};

// Opens a packet beside an earlier reply packet that yields no replies, because it is no archive
// or because it unpacks without DEMO.UPL.
class BrokenOldReplyPacket : public fixture::DocFixture,
                             public ::testing::WithParamInterface<BrokenOldPacketCase> {};

TEST_P(BrokenOldReplyPacket, IsMovedAsideAndNamed)
{
    const BrokenOldPacketCase& c = GetParam();
    store_.set(settings::key::ReplyHandling, c.handling);
    // With last-read saving off, the later save deals with the replies and does not touch the mail
    // packet for its status file.
    store_.set(settings::key::SaveLast, 0);
    const fs::path packet = makePacket();
    const fs::path old = c.zipWithoutUpl ? makeOldReplyPacket("1.001", "orphan text\r\n")
                                         : scratch_.write("replies/DEMO.New", "no archive at all");
    const std::string oldBytes = testing::readFileBytes(old);
    if (c.earlierCopyAside)
        scratch_.write("replies/DEMO.New.old", "kept from before");
    // An earlier copy must not be overwritten, so when DEMO.New.old is taken the next name is
    // DEMO.New.old2.
    const fs::path aside = replyFolder_ / (c.earlierCopyAside ? "DEMO.New.old2" : "DEMO.New.old");
    if (c.handling == 2)
        prompter_.answerNext(Answer::Yes);

    auto doc = open(packet);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(prompter_.wasShown(text::oldReplyPacketMovedAside(old.string(), aside.string())));
    EXPECT_EQ(testing::readFileBytes(aside), oldBytes);
    EXPECT_FALSE(fs::exists(old));
    if (c.earlierCopyAside)
        EXPECT_EQ(testing::readFileBytes(replyFolder_ / "DEMO.New.old"), "kept from before");
    // The zip case did unpack a 1.001. It must not stay in the reply directory, where it would be
    // mixed with the next replies.
    EXPECT_TRUE(fixtureEntries(doc->replyDirectory()).empty());

    // Writes new replies and saves them. DEMO.New is created afresh, and the packet moved aside
    // keeps its old bytes.
    testing::writeFileBytes(doc->replyDirectory() / "DEMO.UPL", std::string(256 + 320, '\0'));
    testing::writeFileBytes(doc->replyDirectory() / "1.001", "my reply\r\n");
    EXPECT_TRUE(doc->saveModified());
    EXPECT_TRUE(fs::exists(replyFolder_ / "DEMO.New"));
    EXPECT_EQ(testing::readFileBytes(aside), oldBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Packets, BrokenOldReplyPacket,
    ::testing::Values(BrokenOldPacketCase{"NoArchiveAlwaysOpen", 0, false, false},
                      BrokenOldPacketCase{"NoArchiveAskedYes", 2, false, false},
                      BrokenOldPacketCase{"ZipWithoutUplBesideAnEarlierCopy", 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- close ---------------------------------------------------------------------

struct CloseCase {
    const char* name;
    // For saveLast and deleteOnClose, 0 means no, 1 means yes without a question and 2 means ask.
    // askSaveReply only turns its question on; with 0 the replies are saved unasked.
    int saveLast, deleteOnClose, askSaveReply;
    std::vector<std::pair<std::string_view, Answer>> answers;
    // The expected outcome. xtiPacked counts only when the packet is kept, since a deleted packet
    // cannot be looked into.
    bool closes, packetKept, xtiPacked, repliesSaved;
};

class CloseSequence : public fixture::DocFixture,
                      public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseSequence, AsksAndActsAsTheSettingsSay)
{
    const CloseCase& c = GetParam();
    store_.set(settings::key::SaveLast, c.saveLast);
    store_.set(settings::key::DeleteOnClose, c.deleteOnClose);
    store_.set(settings::key::AskSaveReply, c.askSaveReply);
    const fs::path packet = makePacket();
    auto doc = open(packet);
    ASSERT_TRUE(doc);
    // DEMO.UPL alone is enough for the document to find replies to save.
    testing::writeFileBytes(doc->replyDirectory() / "DEMO.UPL", std::string(256 + 320, '\0'));
    const fs::path packetDir = doc->packetDirectory();
    const fs::path replyDir = doc->replyDirectory();
    for (const auto& [question, answer] : c.answers)
        prompter_.expect(std::string(question), answer);

    EXPECT_EQ(doc->saveModified(), c.closes);
    EXPECT_EQ(fs::exists(packet), c.packetKept);
    if (c.packetKept)
        EXPECT_EQ(fileHolds(packet, "DEMO.XTI"), c.xtiPacked);
    EXPECT_EQ(saver_.requests.size(), c.repliesSaved ? 1u : 0u);
    EXPECT_EQ(fs::exists(replyFolder_ / "DEMO.New"), c.repliesSaved);
    // Closing removes both working directories' contents; a cancel must leave them, because the
    // user goes on reading and writing in them.
    EXPECT_EQ(fs::exists(packetDir), !c.closes);
    EXPECT_EQ(fs::exists(replyDir / "DEMO.UPL"), !c.closes);
    for (const platform::Message& m : prompter_.shown()) {
        EXPECT_EQ(m.caption, "DEMO.SU1") << m.text;
        EXPECT_EQ(m.defaultButton, m.text == text::DeletePacket ? 1 : 0) << m.text;
    }
}

// Each cancel case turns off the other questions, so the cancelled one is the only one asked.
// After a cancel the packet and the replies are still in place, and no reply packet has been
// written.
INSTANTIATE_TEST_SUITE_P(
    Settings, CloseSequence,
    ::testing::Values(
        CloseCase{"NothingAsked", 1, 0, 0, {}, true, true, true, true},
        CloseCase{"AllAskedYes", 2, 2, 1,
                  {{text::SaveLastReadPointers, Answer::Yes},
                   {text::DeletePacket, Answer::Yes},
                   {text::SaveReplies, Answer::Yes}},
                  true, false, false, true},
        CloseCase{"AllAskedNo", 2, 2, 1,
                  {{text::SaveLastReadPointers, Answer::No},
                   {text::DeletePacket, Answer::No},
                   {text::SaveReplies, Answer::No}},
                  true, true, false, false},
        CloseCase{"NeitherKeptNorSaved", 0, 1, 0, {}, true, false, false, true},
        CloseCase{"CancelLastRead", 2, 0, 0, {{text::SaveLastReadPointers, Answer::Cancel}},
                  false, true, false, false},
        CloseCase{"CancelDelete", 0, 2, 0, {{text::DeletePacket, Answer::Cancel}}, false, true,
                  false, false},
        CloseCase{"CancelSaveReplies", 0, 0, 1, {{text::SaveReplies, Answer::Cancel}}, false,
                  true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacketDocument, ASecondWindowClosesSilentlyAndTheLastOneAsks)
{
    const fs::path packet = makePacket();
    auto first = open(packet);
    ASSERT_TRUE(first);
    auto second = makeDoc();
    ASSERT_TRUE(second->openSecondWindow(*first));
    EXPECT_EQ(second->packetDirectory(), first->packetDirectory());
    EXPECT_EQ(second->personalCount(), first->personalCount());
    // The two windows share the unpacked packet, but each has its own list index file, so one
    // window's list does not overwrite the other's.
    EXPECT_NE(second->listIndexFile(), first->listIndexFile());

    EXPECT_TRUE(first->saveModified()); // no question, nothing removed
    EXPECT_TRUE(prompter_.shown().empty());
    EXPECT_TRUE(fs::exists(second->packetDirectory()));
    EXPECT_TRUE(fs::exists(second->replyDirectory()));
    // The first document is destroyed here. The second is then the last user of the directories,
    // so it has to ask and clean up.
    first.reset();

    prompter_.expect(std::string(text::SaveLastReadPointers), Answer::No);
    EXPECT_TRUE(second->saveModified());
    EXPECT_FALSE(fs::exists(second->packetDirectory()));
    EXPECT_FALSE(fs::exists(second->replyDirectory()));
}

TEST_F(PacketDocument, TwoPacketsOfOneBoardShareTheReplyDirectory)
{
    store_.set(settings::key::SaveLast, 0);
    auto first = open(makePacket(fixture::kDemoPacket, "DEMO.SU1"));
    // Same board id, different packet names: each document has its own packet directory, but both
    // use DEMO.rpy.
    auto second = open(makePacket(fixture::kDemoPacket, "DEMO.MO1"));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->replyDirectory(), second->replyDirectory());
    putReply(*first);

    // Closing the first removes its own packet directory only. The reply stays, unsaved, for the
    // document that still uses the shared directory; the saver is called once, by the last one to
    // close.
    EXPECT_TRUE(first->saveModified()); // the other one saves the replies
    EXPECT_TRUE(saver_.requests.empty());
    EXPECT_TRUE(fs::exists(second->replyDirectory() / "1.001"));
    EXPECT_FALSE(fs::exists(first->packetDirectory()));
    EXPECT_TRUE(second->saveModified());
    EXPECT_EQ(saver_.requests.size(), 1u);
    EXPECT_FALSE(fs::exists(second->replyDirectory()));
}

// Regression: replies were deleted whatever the packer did.
TEST_F(PacketDocument, RepliesStayUntilTheReplyPacketIsWritten)
{
    store_.set(settings::key::SaveLast, 0);
    auto doc = open(makePacket());
    ASSERT_TRUE(doc);
    putReply(*doc);
    const fs::path replyDir = doc->replyDirectory();

    // One saver fails openly; the other reports success without leaving a packet. Both must count
    // as a failure, so the document cannot rely on the saver's word before it deletes replies.
    for (const auto mode : {fixture::FakeReplySaver::Mode::Fail,
                            fixture::FakeReplySaver::Mode::ClaimWithoutPacket}) {
        // The same document is used for each try, so a failed save must leave it able to save
        // again.
        saver_.mode = mode;
        prompter_.clearShown();
        EXPECT_FALSE(doc->saveModified());
        ASSERT_EQ(prompter_.shown().size(), 1u);
        EXPECT_EQ(prompter_.shown()[0].text, text::ErrorSavingReplies);
        EXPECT_EQ(prompter_.shown()[0].caption, "DEMO");
        EXPECT_EQ(testing::readFileBytes(replyDir / "1.001"), "my reply\r\n");
        EXPECT_TRUE(fs::exists(doc->packetDirectory()));
    }

    saver_.mode = fixture::FakeReplySaver::Mode::Pack;
    EXPECT_TRUE(doc->saveModified());
    // The reply directory may go only now, when the new packet is there and holds the text.
    EXPECT_TRUE(fileHolds(replyFolder_ / "DEMO.New", "1.001"));
    EXPECT_FALSE(fs::exists(replyDir));
}

TEST_F(PacketDocument, NoReplyFolderKeepsTheWindowOpen)
{
    store_.set(settings::key::SaveLast, 0);
    store_.set(settings::key::ReplyPath, "");
    auto doc = open(makePacket());
    ASSERT_TRUE(doc);
    putReply(*doc);
    EXPECT_FALSE(doc->saveModified());
    // The order matters to the reader: first the reason, that no folder is set, then the result,
    // that the replies were not saved.
    EXPECT_EQ(prompter_.texts(), (std::vector<std::string>{std::string(text::NoReplyDirDefined),
                                                          std::string(text::ErrorSavingReplies)}));
    EXPECT_TRUE(fs::exists(doc->replyDirectory() / "1.001"));
}

TEST_F(PacketDocument, AFailedLastReadPackLetsTheUserChoose)
{
    // A packer that does not exist, so the status file cannot be put into the packet.
    store_.set(settings::key::CloseZip, "nosuchpacker %f %d");
    store_.set(settings::key::SaveLast, 1);
    auto doc = open(makePacket());
    ASSERT_TRUE(doc);

    // No means do not close without the pointers: the unpacked packet stays, and the close can be
    // tried again. Yes, below, gives the pointers up and closes.
    prompter_.expect(std::string(text::LastReadNotSaved), Answer::No);
    EXPECT_FALSE(doc->saveModified());
    EXPECT_TRUE(prompter_.wasShown("Can't Find 'nosuchpacker'\r\nCheck your setup and path"));
    EXPECT_TRUE(fs::exists(doc->packetDirectory()));

    prompter_.expect(std::string(text::LastReadNotSaved), Answer::Yes);
    EXPECT_TRUE(doc->saveModified());
    EXPECT_FALSE(fs::exists(doc->packetDirectory()));
}

// --- last-read pointers -------------------------------------------------------

// Close archivers that end well but damage the packet they add the status
// file to: the packet must stay as it was, and the user be asked.
struct DamagingCase {
    const char* name;
    const char* script; // $1 the packet (or its copy), $2 the status file
};

class LastReadDamage : public fixture::DocFixture,
                       public ::testing::WithParamInterface<DamagingCase> {};

TEST_P(LastReadDamage, ThePacketStaysUntouched)
{
    // The script ends with status 0, so the archiver's exit code says nothing about the damage.
    // The document has to look into the result before it accepts it.
    const fs::path script = scratch_.write("damage.sh", std::string("#!/bin/sh\n") + GetParam().script + "\nexit 0\n");
    fs::permissions(script, fs::perms::owner_all);
    store_.set(settings::key::CloseZip, script.string() + " %f %d");
    store_.set(settings::key::SaveLast, 1);
    store_.set(settings::key::DeleteOnClose, 0);
    const fs::path packet = makePacket();
    const std::string before = testing::readFileBytes(packet);
    auto doc = open(packet);
    ASSERT_TRUE(doc);
    // Taken after opening, because opening has added the board copy to the mail folder.
    const std::vector<std::string> mailBefore = fixtureEntries(mail_);

    prompter_.expect(std::string(text::LastReadNotSaved), Answer::No);
    EXPECT_FALSE(doc->saveModified());
    prompter_.verify();
    EXPECT_EQ(testing::readFileBytes(packet), before);
    EXPECT_EQ(fixtureEntries(mail_), mailBefore); // no copy left behind
    EXPECT_TRUE(fs::exists(doc->packetDirectory()));
    // the private copy's name would mean nothing to the user
    for (const std::string& shown : prompter_.texts())
        EXPECT_EQ(shown.find("~TQ"), std::string::npos) << shown;
    // Only this case leaves an archive that cannot be unpacked, so only here does the unpacker's
    // own message come first. rfind with position 0 tests for a beginning, since it cannot match
    // further on.
    if (std::string_view(GetParam().name) == "CutShort") {
        const std::string copy = "the rewritten copy of " + packet.filename().string();
        const std::vector<std::string> texts = prompter_.texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0].rfind("tquz ended with status 1 while unpacking " + copy + ".\r\ntquz: ", 0), 0u)
            << texts[0];
    }
}

// Each script defeats a different check. The first leaves half an archive; the second a sound
// archive that has lost the other packet files; the third keeps those but stores a status file
// whose first byte was changed to X.
INSTANTIATE_TEST_SUITE_P(
    Archivers, LastReadDamage,
    ::testing::Values(
        DamagingCase{"CutShort",
                     "tquz \"$1\" \"$2\" -c || exit 1\n"
                     "n=$(wc -c < \"$1\"); head -c $((n / 2)) \"$1\" > \"$1.cut\"; mv \"$1.cut\" \"$1\""},
        DamagingCase{"OnlyTheStatusFileLeft", "rm \"$1\"; tquz \"$1\" \"$2\" -c"},
        DamagingCase{"StatusFileChanged",
                     "s=\"$(dirname \"$1\")/stage\"; mkdir \"$s\"; cp \"$2\" \"$s\"/\n"
                     "printf X | dd of=\"$s/$(basename \"$2\")\" bs=1 count=1 conv=notrunc 2>/dev/null\n"
                     "tquz \"$1\" \"$s/*.*\" -c; rm -r \"$s\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacketDocument, LastReadPointersReplaceThePacketWhole)
{
    store_.set(settings::key::SaveLast, 1);
    store_.set(settings::key::DeleteOnClose, 0);
    const fs::path packet = makePacket();
    // Group read is set so that the test can see whether the rewritten packet takes over the mode
    // of the one it replaces.
    fs::permissions(packet, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto doc = open(packet);
    ASSERT_TRUE(doc);
    // Stands for reading done since opening. The value differs from what opening wrote, so finding
    // it in the packet proves that the current file was packed.
    testing::writeFileBytes(doc->packetFile(".XTI"), std::string(3 * XtiRecord::kSize, '\x05'));

    EXPECT_TRUE(doc->saveModified());
    EXPECT_TRUE(prompter_.shown().empty());
    const fs::path out = scratch_.makeDir("out");
    platform::NoYield yield;
    ASSERT_EQ(packets::extractInto(store_.get(settings::key::OpenZip), packet, out, prompter_, yield),
              packets::ArchiverRun::Ran);
    EXPECT_EQ(testing::readFileBytes(out / "DEMO.XTI"), std::string(3 * XtiRecord::kSize, '\x05'));
    EXPECT_TRUE(fs::exists(out / "DEMO.FTI"));
    EXPECT_EQ(fs::status(packet).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(PacketDocument, RebuiltIndexFilesGoBackWithTheStatusFile)
{
    store_.set(settings::key::SaveLast, 1);
    store_.set(settings::key::DeleteOnClose, 0);
    const fs::path packet = makePacket();
    auto doc = open(packet);
    ASSERT_TRUE(doc);
    testing::writeFileBytes(doc->packetFile(".XTI"), std::string(2 * XtiRecord::kSize, '\x03'));
    testing::writeFileBytes(doc->packetDirectory() / "001.NDX", std::string("\0\0\x10\x82\x01", 5));
    testing::writeFileBytes(doc->packetDirectory() / "PERSONAL.NDX", std::string("\0\0\x10\x82\x01", 5));
    // Tells the document that the NDX files were made anew. The closing pack then takes them along
    // with the status file.
    doc->setIndexesRebuilt();

    EXPECT_TRUE(doc->saveModified());
    EXPECT_TRUE(prompter_.shown().empty());
    const fs::path out = scratch_.makeDir("out");
    platform::NoYield yield;
    ASSERT_EQ(packets::extractInto(store_.get(settings::key::OpenZip), packet, out, prompter_, yield),
              packets::ArchiverRun::Ran);
    EXPECT_EQ(testing::readFileBytes(out / "DEMO.XTI"), std::string(2 * XtiRecord::kSize, '\x03'));
    // The index bytes start with zeros, so the length 5 is given; without it the comparison would
    // be with an empty string.
    EXPECT_EQ(testing::readFileBytes(out / "001.NDX"), std::string("\0\0\x10\x82\x01", 5));
    EXPECT_TRUE(fs::exists(out / "PERSONAL.NDX"));
    EXPECT_TRUE(fs::exists(out / "DEMO.FTI"));
}

// A packet that another file replaced, or that is gone, since it was opened
// is not written to: the status file is kept beside it instead.
struct ChangedPacketCase {
    const char* name;
    const char* change; // what happens to the packet while it is open
};

class ChangedPacket : public fixture::DocFixture,
                      public ::testing::WithParamInterface<ChangedPacketCase> {};

TEST_P(ChangedPacket, KeepsTheStatusFileBesideIt)
{
    store_.set(settings::key::SaveLast, 1);
    store_.set(settings::key::DeleteOnClose, 0);
    const fs::path packet = makePacket();
    auto doc = open(packet);
    ASSERT_TRUE(doc);
    const std::string change = GetParam().change;
    if (change == "replaced")
        fs::rename(makePacket(fixture::kDemoPacket, "OTHER.SU1"), packet);
    else if (change == "gone")
        fs::remove(packet);
    // Read after the change, so it holds the bytes of the file that took the packet's place, or
    // nothing when the packet is gone.
    const std::string onDisk = fs::exists(packet) ? testing::readFileBytes(packet) : "";
    testing::writeFileBytes(doc->packetFile(".XTI"), std::string(3 * XtiRecord::kSize, '\x07'));
    const fs::path beside = mail_ / "DEMO.Xti";

    // The close still succeeds, because the pointers are not lost: they are in DEMO.Xti beside the
    // packet, and the message names that file.
    EXPECT_TRUE(doc->saveModified());
    EXPECT_EQ(prompter_.texts(), std::vector<std::string>{text::lastReadKeptBeside(beside.string())});
    EXPECT_EQ(testing::readFileBytes(beside), std::string(3 * XtiRecord::kSize, '\x07'));
    EXPECT_EQ(fs::exists(packet), change != "gone");
    if (fs::exists(packet))
        EXPECT_EQ(testing::readFileBytes(packet), onDisk);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedPacket,
                         ::testing::Values(ChangedPacketCase{"Replaced", "replaced"},
                                           ChangedPacketCase{"Gone", "gone"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacketDocument, DeleteOnCloseSparesAnotherFileUnderThePacketsName)
{
    store_.set(settings::key::SaveLast, 0);
    store_.set(settings::key::DeleteOnClose, 1);
    const fs::path packet = makePacket();
    auto doc = open(packet);
    ASSERT_TRUE(doc);
    // The path is the same but the file is another, with the same packet files inside. The name
    // alone therefore cannot tell the document what it may delete.
    fs::rename(makePacket(fixture::kDemoPacket, "OTHER.SU1"), packet);
    const std::string other = testing::readFileBytes(packet);
    prompter_.clearShown();
    EXPECT_TRUE(doc->saveModified());
    EXPECT_EQ(prompter_.texts(), std::vector<std::string>{text::changedPacketNotDeleted(packet.string())});
    EXPECT_EQ(testing::readFileBytes(packet), other);
}

// Regression: a packet that Delete On Close could not remove (a read-only
// mail folder) stayed without a word.
TEST_F(PacketDocument, APacketThatCannotBeDeletedIsNamed)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root removes files from a read-only folder";
    store_.set(settings::key::SaveLast, 0);
    store_.set(settings::key::DeleteOnClose, 1);
    const fs::path packet = makePacket();
    auto doc = open(packet);
    ASSERT_TRUE(doc);
    // Removing a file needs write permission on its folder, not on the file, so the folder is made
    // read-only.
    fs::permissions(mail_, fs::perms::owner_read | fs::perms::owner_exec);

    prompter_.clearShown();
    EXPECT_TRUE(doc->saveModified());
    // Given back before the checks so that the folder can be cleaned up afterwards.
    fs::permissions(mail_, fs::perms::owner_all);
    EXPECT_EQ(prompter_.texts(), std::vector<std::string>{"Cannot Delete " + packet.string()});
    EXPECT_TRUE(fs::exists(packet));
    // The failed delete is reported but does not hold up the close: the unpacked directory is gone
    // and the packet remains.
    EXPECT_FALSE(fs::exists(doc->packetDirectory()));
}

TEST_F(PacketDocument, WriteWindowsCanStopTheClose)
{
    // Stands in for the windows in which replies are being written. It records the directory it is
    // asked about and answers with allow, false at first, as when a window refuses to close.
    struct Host final : WriteWindowHost {
        bool closeWriteWindows(const fs::path& dir) override
        {
            asked.push_back(dir);
            return allow;
        }
        bool allow = false;
        std::vector<fs::path> asked;
    } host;
    // The hook is a bare pointer, so the host must outlive the document. It is declared before doc
    // and therefore destroyed after it.
    hooks_.writeWindows = &host;
    store_.set(settings::key::SaveLast, 0);
    auto doc = open(makePacket());
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->saveModified());
    EXPECT_EQ(host.asked, std::vector<fs::path>{doc->replyDirectory()});
    host.allow = true;
    EXPECT_TRUE(doc->saveModified());
}

// --- new reply packet --------------------------------------------------------------

class NewReplyPacket : public fixture::DocFixture {
protected:
    // What File New leaves: the board copy's header and areas, an empty packet.
    packets::CurrentPacket fileNew()
    {
        packets::CurrentPacket current = unpackedByHand();
        const fs::path dir = current.tempDirectory;
        fs::remove(dir / "DEMO.XTI");
        // Empties the message list and the message text but leaves the INF with its areas, which a
        // reply needs to name where it goes.
        testing::writeFileBytes(dir / "DEMO.FTI", "");
        testing::writeFileBytes(dir / "DEMO.DAT", "");
        return current;
    }
};

TEST_F(NewReplyPacket, TakesFileNewsValuesAndAlwaysAsksAboutAnOldPacket)
{
    // The setting says to delete old reply packets unasked. A new reply packet must ask all the
    // same, which is why an answer is queued below.
    store_.set(settings::key::ReplyHandling, 1);
    const fs::path old = makeOldReplyPacket("DEMO.UPL", std::string(256, '\0'));
    packets::CurrentPacket current = fileNew();
    const fs::path dir = current.tempDirectory;
    prompter_.answerNext(Answer::No);

    auto doc = makeDoc();
    ASSERT_TRUE(doc->onNewDocument(current, "DEMO"));
    // The answer No deletes the earlier packet, as it does when a mail packet is opened.
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(doc->pathName(), (dir / "DEMO.INF").string());
    EXPECT_EQ(doc->title(), "DEMO.INF");
    EXPECT_EQ(doc->position().areaInfo.echoTag(), "GENERAL");
    EXPECT_EQ(doc->position().area.areaNumber(), "1");
    EXPECT_EQ(doc->packetKind(), PacketKind::BlueWave);
    EXPECT_TRUE(doc->isModified());

    EXPECT_TRUE(doc->saveModified()); // nothing to ask: no status file, no text
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_FALSE(fs::exists(doc->replyDirectory()));
}

TEST_F(NewReplyPacket, HandsAnOldQwkReplyPacketToTheConversion)
{
    struct Qwk final : QwkConversion {
        bool convert(CTarveloDoc&) override { return false; }
        // Keeps the path it was given and reports the packet as taken over, so the document has no
        // reason to move it aside.
        bool importReplyPacket(CTarveloDoc& doc, const fs::path& rep) override
        {
            imported = rep;
            return true;
        }
        fs::path imported;
    } qwk;
    hooks_.qwk = &qwk;
    // Found by the id DEMO although the name is in lower case. The path handed over must be the
    // one on disk, since the name in capitals would not open on a case-sensitive file system.
    const fs::path rep = scratch_.write("replies/demo.rep", "zip bytes");
    packets::CurrentPacket current = fileNew();
    auto doc = makeDoc();
    ASSERT_TRUE(doc->onNewDocument(current, "DEMO"));
    EXPECT_EQ(qwk.imported, rep);
}

// An earlier QWK reply packet the conversion could not take over stays out
// of the next save's way.
TEST_F(NewReplyPacket, AnOldQwkReplyPacketNotTakenOverIsMovedAside)
{
    struct Qwk final : QwkConversion {
        bool convert(CTarveloDoc&) override { return false; }
        // Refuses the packet. The document must then rename it, or the next save would write over
        // replies that were never read.
        bool importReplyPacket(CTarveloDoc&, const fs::path&) override { return false; }
    } qwk;
    hooks_.qwk = &qwk;
    const fs::path rep = scratch_.write("replies/demo.rep", "zip bytes");
    packets::CurrentPacket current = fileNew();
    auto doc = makeDoc();
    ASSERT_TRUE(doc->onNewDocument(current, "DEMO"));
    // The one message shown names both the packet and its new place, so the user can find the old
    // replies.
    EXPECT_EQ(prompter_.texts(),
              std::vector<std::string>{text::oldReplyPacketMovedAside(rep.string(), rep.string() + ".old")});
    EXPECT_EQ(testing::readFileBytes(replyFolder_ / "demo.rep.old"), "zip bytes");
    EXPECT_FALSE(fs::exists(rep));
}

} // namespace
} // namespace tarvelo::bluewave
