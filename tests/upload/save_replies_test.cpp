/*
 * Tests packing a reply directory into the packet a board receives: .New for Blue Wave, .REP for
 * QWK. saveReplies prepares the control files, runs the close archiver in a pack folder inside the
 * reply folder, unpacks the result with the open archiver to check it, and only then replaces the
 * old packet. Successful saves are unpacked with an independent unzip. The failing ones break one
 * step at a time, and each looks for the same outcome: the old packet and the replies are
 * untouched, no pack folder is left, and the user is told why.
 */
#include "upload/save_replies.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/dir_lock.h"
#include "platform/process.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "upload/reply_deletion.h"
#include "upload_fixture.h"

namespace tarvelo::upload {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using fixture::ReplyInput;

// In both templates %f stands for the packet and %d for the files to pack or the place to unpack
// to.
constexpr const char* kZipClose = "Tquz.Exe %f %d -c";
constexpr const char* kZipOpen = "Tquz.Exe %f %d -o";

// The directory of the test archiver goes first, so it is found before any other of that name, and
// the rest of the path stays for unzip, zip and the shell tools. PATH may be unset, which getenv
// reports as null.
std::string pathWithTquz()
{
    const char* old = std::getenv("PATH");
    return std::string(TQUZ_DIR) + ":" + (old ? old : "/usr/bin:/bin");
}

// Unpacks with Info-ZIP, the peer a board would use.
Names unzipInto(const fs::path& archive, const fs::path& out)
{
    platform::NoYield yield;
    // The -o option overwrites without asking; a question from unzip would leave the test waiting
    // for an answer.
    const auto run = platform::runAndWait({"unzip", "-qq", "-o", archive.string(), "-d", out.string()}, yield);
    EXPECT_TRUE(run.started());
    EXPECT_EQ(run.exitStatus, 0) << "unzip " << archive;
    // An unzip that fails may never create the directory, and listing it would then fail too, so
    // the answer is an empty list.
    return fs::exists(out) ? fixture::entriesOf(out) : Names{};
}

class SaveReplies : public ::testing::Test {
protected:
    // Gives a complete request that would succeed, so a failing test changes just the one part it
    // is about. The reply folder is passed with a slash at its end.
    SaveRequest request(const fs::path& replyDir, PacketKind kind, const std::string& id,
                        std::string closeTemplate = kZipClose)
    {
        SaveRequest r;
        r.replyDir = replyDir;
        r.packetId = id;
        r.kind = kind;
        r.header = fixture::sampleInf();
        r.closeTemplate = std::move(closeTemplate);
        r.openTemplate = kZipOpen;
        r.replyFolder = folder_.string() + "/";
        return r;
    }

    void expectSaved(const SaveResult& result, const fs::path& packet)
    {
        EXPECT_EQ(result.status, SaveStatus::Saved);
        EXPECT_EQ(result.packet, packet);
        // The streamed text is evaluated only when the check fails, which means a message was
        // shown, so front() is not called on an empty list.
        EXPECT_TRUE(prompter_.shown().empty()) << prompter_.shown().front().text;
    }

    fixture::ScopedEnv path_{"PATH", pathWithTquz()};
    // Members are built in the order they are declared: folder_ is made inside dir_ and must come
    // after it.
    testing::TempDir dir_;
    fs::path folder_ = dir_.makeDir("replies");
    testing::ScriptedPrompter prompter_;
    platform::NoYield yield_;
};

TEST_F(SaveReplies, BlueWavePacketHoldsTheWholeReplyDirectoryAndNothingOlder)
{
    const fs::path replyDir = fixture::makeReplyDir(
        dir_, {{.file = "1.001", .text = "first\r\n"},
               {.file = "2.001", .text = "net\r\n", .echoTag = "NETMAIL",
                .msgAttr = msg_attr::kNetmail}});
    // Written straight into the reply directory, as a peer's file would be, to show that the
    // packet takes in more than the replies.
    dir_.write("TESTBW.rpy/TESTBW.REQ", std::string("FILES.ZIP\0\0\0\0", 13));

    expectSaved(saveReplies(request(replyDir, PacketKind::BlueWave, "TESTBW"), prompter_, yield_),
                folder_ / "TESTBW.New");
    // The .Net and .Upi were not in the setup; the save makes them from the .Upl before it packs.
    EXPECT_EQ(unzipInto(folder_ / "TESTBW.New", dir_ / "first"),
              (Names{"1.001", "2.001", "TESTBW.Net", "TESTBW.REQ", "TESTBW.Upi", "TESTBW.Upl"}));
    EXPECT_EQ(dir_.read("first/TESTBW.Upl"), dir_.read("TESTBW.rpy/TESTBW.Upl"));

    // a reply deleted since the last save must not stay in the packet
    const std::vector<std::uint32_t> first{1};
    ASSERT_TRUE(deleteReplies(replyDir, "TESTBW", PacketKind::BlueWave, first, "").ok);
    expectSaved(saveReplies(request(replyDir, PacketKind::BlueWave, "TESTBW"), prompter_, yield_),
                folder_ / "TESTBW.New");
    // Unpacked to a fresh directory, because files left from the first unpacking would hide
    // whether 1.001 is really gone from the packet.
    EXPECT_EQ(unzipInto(folder_ / "TESTBW.New", dir_ / "second"),
              (Names{"2.001", "TESTBW.Net", "TESTBW.REQ", "TESTBW.Upi", "TESTBW.Upl"}));
    EXPECT_EQ(fs::file_size(dir_ / "second" / "TESTBW.Upi"), 55u); // only the netmail is left
    // The folder holds nothing but the packet after two saves, so the pack folders were removed
    // too.
    EXPECT_EQ(fixture::entriesOf(folder_), Names{"TESTBW.New"});
}

TEST_F(SaveReplies, QwkPacketHoldsTheMsgUnderThePeersSpelling)
{
    const fs::path replyDir =
        fixture::makeReplyDir(dir_, {{.file = "7.001", .text = "hello\r\n", .echoTag = "7"}}, "BBSID");
    dir_.write("replies/bbsid.rep", "an old packet");

    // The existing packet is replaced under the name it already has. A TESTBW-style second
    // spelling would leave the board with two packets, one of them out of date.
    expectSaved(saveReplies(request(replyDir, PacketKind::Qwk, "BBSID"), prompter_, yield_),
                folder_ / "bbsid.rep");
    EXPECT_EQ(fixture::entriesOf(folder_), Names{"bbsid.rep"});
    EXPECT_EQ(unzipInto(folder_ / "bbsid.rep", dir_ / "out"), Names{"BBSID.Msg"});
    // One block for the id, one for the message header and one for the text, as "hello" and its E3
    // fit in 128 bytes.
    EXPECT_EQ(fs::file_size(dir_ / "out" / "BBSID.Msg"), 3u * 128u);
}

// A save cut off mid-pack leaves its folder behind; the next save clears it
// but never one a running save holds, nor a folder of the user's own.
TEST_F(SaveReplies, LeftoverPackFoldersGoAtTheNextSave)
{
    const fs::path replyDir = fixture::makeReplyDir(dir_, {{.file = "1.001", .text = "hi\r\n"}});
    dir_.write("replies/.tarvelo-pack-AB12cd/TESTBW.New", "half a packet");
    dir_.write("replies/.tarvelo-pack-LIVE01/TESTBW.New", "being written");
    dir_.write("replies/RPGAMES1/keep.txt", "the user's");
    // Stands for a save still running. The lock is held until the test ends, so it covers the
    // whole save below; without it this folder would look just like the leftover one.
    const auto live = platform::DirectoryLock::acquire(folder_ / ".tarvelo-pack-LIVE01");
    ASSERT_TRUE(live);

    expectSaved(saveReplies(request(replyDir, PacketKind::BlueWave, "TESTBW"), prompter_, yield_),
                folder_ / "TESTBW.New");
    // Only the unlocked folder with the pack prefix is gone. RPGAMES1 lacks the prefix and stays.
    EXPECT_EQ(fixture::entriesOf(folder_), (Names{".tarvelo-pack-LIVE01", "RPGAMES1", "TESTBW.New"}));
}

TEST_F(SaveReplies, LoneFileRequestsGetAnUploadHeader)
{
    const fs::path replyDir = dir_.makeDir("TESTBW.rpy");
    dir_.write("TESTBW.rpy/testbw.req", std::string("FILES.ZIP\0\0\0\0", 13));
    // Requests alone count as something to save, even without a .Upl and with the name in small
    // letters.
    ASSERT_TRUE(hasRepliesToSave(replyDir, "TESTBW"));

    expectSaved(saveReplies(request(replyDir, PacketKind::BlueWave, "TESTBW"), prompter_, yield_),
                folder_ / "TESTBW.New");
    // The save adds the missing .Upl and .Upi but packs the request file under the spelling it was
    // found with.
    EXPECT_EQ(unzipInto(folder_ / "TESTBW.New", dir_ / "out"),
              (Names{"TESTBW.Upi", "TESTBW.Upl", "testbw.req"}));
    EXPECT_EQ(fs::file_size(dir_ / "out" / "TESTBW.Upl"), 256u);
}

// Both placeholders stand for paths known only once the fixture has made its directories, so the
// test fills them in.
struct FailingCase {
    const char* name;
    const char* closeTemplate; // %o: a file that is not the .UPL
    Names messages;            // %p: the reply packet's path
};

class SaveRepliesFailing : public SaveReplies, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(SaveRepliesFailing, KeepsTheOldPacketAndTheReplyDirectory)
{
    const fs::path replyDir = fixture::makeReplyDir(dir_, {{.file = "1.001", .text = "keep me"}});
    // Lies outside the reply directory, so a packet made from it holds none of the replies.
    const fs::path other = dir_.write("other.txt", "not a reply");
    dir_.write("replies/TESTBW.New", "the old packet");
    std::string templ = GetParam().closeTemplate;
    if (const auto at = templ.find("%o"); at != std::string::npos)
        templ.replace(at, 2, other.string());

    const SaveResult result =
        saveReplies(request(replyDir, PacketKind::BlueWave, "TESTBW", templ), prompter_, yield_);
    EXPECT_EQ(result.status, SaveStatus::Failed);
    Names expected = GetParam().messages;
    for (std::string& text : expected)
        if (const auto at = text.find("%p"); at != std::string::npos)
            text.replace(at, 2, (folder_ / "TESTBW.New").string());
    // The whole list is compared, so the order counts as well: first the specific reason, then the
    // general message.
    EXPECT_EQ(prompter_.texts(), expected);
    EXPECT_EQ(prompter_.shown().back().caption, "TESTBW");
    EXPECT_EQ(dir_.read("replies/TESTBW.New"), "the old packet");
    EXPECT_EQ(fixture::entriesOf(folder_), Names{"TESTBW.New"});
    EXPECT_EQ(dir_.read("TESTBW.rpy/1.001"), "keep me");
    EXPECT_EQ(readReplies(replyDir / "TESTBW.Upl").size(), 1u);
}

// An archiver that runs and fails is reported by the packet's path, one that cannot be found by
// its own name. The zip case ends with status 0 and leaves a valid archive, so it is caught only
// by looking at what the packet holds.
INSTANTIATE_TEST_SUITE_P(
    Archivers, SaveRepliesFailing,
    ::testing::Values(
        FailingCase{"ArchiverFails", "/bin/false %f %d",
                    {"Can't Write Reply Packet %p", "Error Saving Replies"}},
        FailingCase{"ArchiverMissing", "NoSuchPacker.Exe %f %d",
                    {"Can't Find 'NoSuchPacker.Exe'\r\nCheck your setup and path",
                     "Error Saving Replies"}},
        // a real zip, but not of this save's replies
        FailingCase{"PacketWithoutTheUpl", "zip -jq %f %o",
                    {"Can't Write Reply Packet %p", "Error Saving Replies"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Close archivers that end with status 0 but leave a packet that does not
// give back the replies: each stand-in stages the files to pack ("DIR/*.*"
// or the one .Msg), spoils them or the packet, and packs with the real tquz.
struct SpoilingCase {
    const char* name;
    PacketKind kind;
    const char* spoil; // shell lines run on $stage (before) or $1 (the packet, after)
    bool afterPacking;
};

class SaveRepliesSpoiled : public SaveReplies, public ::testing::WithParamInterface<SpoilingCase> {};

TEST_P(SaveRepliesSpoiled, KeepsTheRepliesAndTheOldPacket)
{
    const SpoilingCase& c = GetParam();
    // QWK replies need a conference number as their echo tag, Blue Wave replies an area name.
    const bool qwk = c.kind == PacketKind::Qwk;
    const fs::path replyDir = fixture::makeReplyDir(
        dir_, {{.file = "1.001", .text = "keep me", .echoTag = qwk ? "7" : "LOCAL"},
               {.file = "2.001", .text = "and me", .echoTag = qwk ? "7" : "LOCAL"}});
    const std::string packetName = qwk ? "TESTBW.REP" : "TESTBW.New";
    dir_.write("replies/" + packetName, "the old packet");
    const std::string spoil = c.spoil;
    // The archiver gets the file pattern unexpanded, so the script can tell the cases apart by a
    // literal *.* in its second argument. It copies the files to a stage folder next to the packet
    // and spoils the copies, never the replies themselves. Spoiling before packing gives a sound
    // archive with wrong contents; spoiling afterwards damages the archive.
    const fs::path script = dir_.write(
        "spoil.sh",
        "#!/bin/sh\n"
        "stage=\"$(dirname \"$1\")/stage\"\n"
        "mkdir \"$stage\" || exit 1\n"
        "case \"$2\" in *'*.*') cp \"$(dirname \"$2\")\"/* \"$stage\"/ ;; *) cp \"$2\" \"$stage\"/ ;; esac\n" +
            (c.afterPacking ? std::string() : spoil + "\n") +
            "tquz \"$1\" \"$stage/*.*\" -c || exit 1\n" + (c.afterPacking ? spoil + "\n" : std::string()) +
            "exit 0\n");
    // The script is started as a program by its path, so it needs the right to execute.
    fs::permissions(script, fs::perms::owner_all);
    const std::string packetPath = (folder_ / packetName).string();

    const SaveResult result =
        saveReplies(request(replyDir, c.kind, "TESTBW", script.string() + " %f %d"), prompter_, yield_);
    EXPECT_EQ(result.status, SaveStatus::Failed);
    // A packet cut short may first get the unpacking archiver's own report.
    const Names texts = prompter_.texts();
    // Must stop the test when it fails, because the range below starts two entries before the end.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_LE(texts.size(), 3u);
    EXPECT_EQ(Names(texts.end() - 2, texts.end()),
              (Names{"Can't Write Reply Packet " + packetPath, "Error Saving Replies"}));
    EXPECT_EQ(dir_.read("replies/" + packetName), "the old packet");
    // The stage folder was made inside the pack folder, so this also shows that the pack folder is
    // removed with contents the save did not put there.
    EXPECT_EQ(fixture::entriesOf(folder_), Names{packetName});
    EXPECT_EQ(dir_.read("TESTBW.rpy/1.001"), "keep me");
    EXPECT_EQ(readReplies(replyDir / "TESTBW.Upl").size(), 2u);
}

// Each kind of damage needs its own check. A packet cut to half its size does not unpack properly,
// and a dropped or added file changes the list of names. For the changed byte, conv=notrunc keeps
// the length, so names and sizes still match and only comparing the contents finds it.
INSTANTIATE_TEST_SUITE_P(
    Archivers, SaveRepliesSpoiled,
    ::testing::Values(
        SpoilingCase{"BlueWaveCutShort", PacketKind::BlueWave,
                     "n=$(wc -c < \"$1\"); head -c $((n / 2)) \"$1\" > \"$1.cut\"; mv \"$1.cut\" \"$1\"", true},
        SpoilingCase{"QwkCutShort", PacketKind::Qwk,
                     "n=$(wc -c < \"$1\"); head -c $((n / 2)) \"$1\" > \"$1.cut\"; mv \"$1.cut\" \"$1\"", true},
        SpoilingCase{"BlueWaveFileDropped", PacketKind::BlueWave, "rm \"$stage/1.001\"", false},
        SpoilingCase{"QwkFileAdded", PacketKind::Qwk, "echo extra > \"$stage/EXTRA.TXT\"", false},
        SpoilingCase{"BlueWaveByteChanged", PacketKind::BlueWave,
                     "printf X | dd of=\"$stage/2.001\" bs=1 count=1 conv=notrunc 2>/dev/null", false},
        SpoilingCase{"QwkByteChanged", PacketKind::Qwk,
                     "printf X | dd of=\"$stage/TESTBW.Msg\" bs=1 count=1 conv=notrunc 2>/dev/null", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The user stops a close archiver that hangs after writing part of the
// packet: the wait tells the gui what runs, and nothing is lost or replaced.
TEST_F(SaveReplies, ACancelledPackKeepsTheRepliesAndTheOldPacket)
{
    struct CancelOnceWritten final : platform::CancellableYield {
        fs::path marker;
        std::vector<std::string> events;
        void yield() override {}
        // Asks for the stop as soon as the marker exists, so the test depends on what the script
        // has done and not on a delay.
        bool cancelRequested() override { return fs::exists(marker); }
        void programStarted(std::string_view name) override { events.emplace_back(name); }
        void programEnded() override { events.emplace_back("ended"); }
    } cancelling;
    cancelling.marker = dir_.path() / "STARTED";
    const fs::path replyDir = fixture::makeReplyDir(dir_, {{.file = "1.001", .text = "keep me"}});
    dir_.write("replies/TESTBW.New", "the old packet");
    // The marker is made after the first bytes of the packet, so the stop always comes while a
    // partial packet lies there. The script then waits on a sleep of its own and would not end for
    // a minute.
    const fs::path script = dir_.write("bin/hangpack", "#!/bin/sh\nprintf PK > \"$1\"\ntouch '" +
                                                           cancelling.marker.string() +
                                                           "'\nsleep 60 &\nwait\n");
    fs::permissions(script, fs::perms::owner_all);

    const auto before = std::chrono::steady_clock::now();
    const SaveResult result = saveReplies(
        request(replyDir, PacketKind::BlueWave, "TESTBW", script.string() + " %f %d"), prompter_,
        cancelling);

    // Well under the script's 60 seconds, so passing means the wait was broken off and not sat
    // through.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_EQ(result.status, SaveStatus::Failed);
    // The program is announced by its file name, without directory or arguments, and its end is
    // reported even when it was cancelled.
    EXPECT_EQ(cancelling.events, (Names{"hangpack", "ended"}));
    // The user stopped the archiver, so no reason is given about the packet, just the closing
    // message.
    EXPECT_EQ(prompter_.texts(), Names{"Error Saving Replies"});
    EXPECT_EQ(dir_.read("replies/TESTBW.New"), "the old packet");
    EXPECT_EQ(fixture::entriesOf(folder_), Names{"TESTBW.New"});
    EXPECT_EQ(dir_.read("TESTBW.rpy/1.001"), "keep me");
    EXPECT_EQ(readReplies(replyDir / "TESTBW.Upl").size(), 1u);
}

// A packet is checked with the open template the caller names.
TEST_F(SaveReplies, APacketThatCannotBeReadBackIsNotTaken)
{
    const fs::path replyDir = fixture::makeReplyDir(dir_, {{.file = "1.001", .text = "keep me"}});
    dir_.write("replies/TESTBW.New", "the old packet");
    SaveRequest r = request(replyDir, PacketKind::BlueWave, "TESTBW");
    // The close template still works, so a good packet is made and the save fails only when it
    // tries to read it back. A packet that could not be checked must not replace the old one.
    r.openTemplate = "NoSuchOpener.Exe %f %d";

    EXPECT_EQ(saveReplies(r, prompter_, yield_).status, SaveStatus::Failed);
    EXPECT_EQ(prompter_.texts(), (Names{"Can't Find 'NoSuchOpener.Exe'\r\nCheck your setup and path",
                                        "Error Saving Replies"}));
    EXPECT_EQ(dir_.read("replies/TESTBW.New"), "the old packet");
    EXPECT_EQ(fixture::entriesOf(folder_), Names{"TESTBW.New"});
}

// Regression: a reply folder the user cannot write in gave only "Error
// Saving Replies", and the packet document then said it a second time.
TEST_F(SaveReplies, AReplyFolderThatCannotBeWrittenIsNamed)
{
    const fs::path replyDir = fixture::makeReplyDir(dir_, {{.file = "1.001", .text = "keep me"}});
    const fs::path readOnly = dir_.makeDir("locked");
    // Reading and entering are still allowed, so the folder can be found and listed, but nothing
    // can be created in it.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    // A plain file used as a folder fails for root as well, so at least one of the two cases is
    // tested under every user.
    const fs::path notAFolder = dir_.write("plain.txt", "a file");
    for (const fs::path& folder : {readOnly, notAFolder}) {
        SCOPED_TRACE(folder.string());
        if (folder == readOnly && ::geteuid() == 0)
            continue; // root writes anywhere
        SaveRequest r = request(replyDir, PacketKind::BlueWave, "TESTBW");
        r.replyFolder = folder.string() + "/";
        const std::string reason = "Can't Write Reply Packet " + (folder / "TESTBW.New").string();

        // The prompter keeps what it has shown, so it is emptied before each save; otherwise the
        // second list would contain the first.
        prompter_.clearShown();
        EXPECT_EQ(saveReplies(r, prompter_, yield_).status, SaveStatus::Failed);
        EXPECT_EQ(prompter_.texts(), (Names{reason, "Error Saving Replies"}));

        prompter_.clearShown();
        // Drops only the closing message, for a caller that reports the failure itself. The reason
        // is still shown, as the status alone does not carry it.
        r.tellFailure = false;
        EXPECT_EQ(saveReplies(r, prompter_, yield_).status, SaveStatus::Failed);
        EXPECT_EQ(prompter_.texts(), Names{reason});
        EXPECT_EQ(dir_.read("TESTBW.rpy/1.001"), "keep me");
    }
    fs::permissions(readOnly, fs::perms::owner_all);
}

TEST_F(SaveReplies, NothingToSaveAndNoReplyFolderAreTold)
{
    const fs::path empty = dir_.makeDir("EMPTY.rpy");
    const SaveResult none = saveReplies(request(empty, PacketKind::BlueWave, "EMPTY"), prompter_, yield_);
    // Having nothing to save has a status of its own, so a caller can tell it from a failure, and
    // it does not bring up the general error message.
    EXPECT_EQ(none.status, SaveStatus::NothingToSave);
    ASSERT_EQ(prompter_.texts(), Names{"No Replies To Save"});
    EXPECT_EQ(prompter_.shown()[0].icon, platform::Icon::Stop);
    prompter_.clearShown();

    const fs::path replyDir = fixture::makeReplyDir(dir_, {{.file = "1.001", .text = "a"}});
    SaveRequest noFolder = request(replyDir, PacketKind::BlueWave, "TESTBW");
    // With replies present but no folder set, the save fails with its own reason followed by the
    // general message.
    noFolder.replyFolder.clear();
    EXPECT_EQ(saveReplies(noFolder, prompter_, yield_).status, SaveStatus::Failed);
    EXPECT_EQ(prompter_.texts(), (Names{"No Reply Dir Defined", "Error Saving Replies"}));
}

struct PendingCase {
    const char* name;
    const char* file;
    bool pending;
};

class RepliesToSave : public ::testing::TestWithParam<PendingCase> {};

TEST_P(RepliesToSave, UplOrReqInAnyCase)
{
    testing::TempDir dir;
    // An empty name stands for no file, so the directory is left empty.
    if (*GetParam().file)
        dir.write(GetParam().file, "x");
    EXPECT_EQ(hasRepliesToSave(dir.path(), "TESTBW"), GetParam().pending);
}

// The name decides, not the contents: one byte in a .Upl or .req is enough. An offline
// configuration alone does not count, and neither does the .UPL of another packet id.
INSTANTIATE_TEST_SUITE_P(Files, RepliesToSave,
                         ::testing::Values(PendingCase{"Upl", "TESTBW.Upl", true},
                                           PendingCase{"PeerReq", "testbw.req", true},
                                           PendingCase{"OnlyPdq", "TESTBW.PDQ", false},
                                           PendingCase{"OtherBoard", "OTHER.UPL", false},
                                           PendingCase{"Nothing", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvelo::upload
