/*
 * Checks what happens at start-up to reply directories left in the temporary root by an earlier
 * run. findUnsavedReplies collects the .rpy directories that hold replies, recoveryQuestion turns
 * them into one question, and recoverAndSweep asks it, packs or discards the replies and then
 * clears the root. The tests lay out directories with leaveReplies, queue the answer in the
 * prompter before the call, and then look at the disk. The rule behind most of them is that
 * replies may go only after a No or a good packet.
 */
#include "app/recovery.h"

#include <filesystem>

#include <unistd.h>

#include "app_fixture.h"
#include "platform/process.h"
#include "support/scoped_env.h"
#include "support/scripted_prompter.h"
#include "upload/upl_file.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;
using platform::Answer;

// Adds to the settings and folders of AppFixture a way to leave replies behind, and the prompter
// and yield object that recoverAndSweep takes.
class RecoveryTest : public AppFixture {
protected:
    // A reply directory with one stored reply and its text.
    fs::path leaveReplies(const std::string& id) const
    {
        const fs::path rpy = dir.makeDir("temp/" + id + ".rpy");
        bluewave::InfHeader header;
        // The .Upl file has to exist before appendReply can add a record to it.
        EXPECT_TRUE(upload::ensureUplFile(rpy, id, header));
        upload::UplRecord reply;
        reply.setFrom("Me");
        reply.setTo("All");
        reply.setSubject("Hello");
        reply.setEchoTag("1");
        reply.setFileName("1.001");
        writeFileBytes(rpy / "1.001", "Hello there\r\n");
        EXPECT_TRUE(upload::appendReply(upload::replyDirFile(rpy, id, upload::ext::Upl), reply));
        return rpy;
    }

    platform::NoYield yield;
    ScriptedPrompter prompter;
};

TEST_F(RecoveryTest, QuestionNamesEveryBoardJoinedWithAnd)
{
    // The trailing blanks and the control byte must not show up in the question, which names the
    // board as plain "Home BBS".
    writeBoard("HOME", "Home BBS  \x01");
    leaveReplies("HOME");
    leaveReplies("WORK"); // no board copy: named by its directory
    dir.makeDir("temp/EMPTY.rpy");

    const auto found = app::findUnsavedReplies(store);
    // The directory without any reply is not counted, so two remain of the three.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(app::recoveryQuestion(found),
              "Unsaved Replies from Home BBS and WORK are in your temp directory.\r\n"
              "Do you want to save these replies ?");
}

// Regression: with a shared Temp Dir (TEMP=/tmp) a reply directory another
// user planted was offered and packed into our reply packet.
TEST_F(RecoveryTest, AnotherUsersReplyDirectoryIsNotOffered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a directory that belongs to another user";
    writeBoard("HOME", "Home BBS");
    const fs::path planted = leaveReplies("HOME");
    // The directory and both files change owner, so nothing in the planted set still belongs to
    // the user running the test.
    for (const fs::path& p : {planted, planted / "HOME.Upl", planted / "1.001"})
        ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    leaveReplies("OURS");

    const auto found = app::findUnsavedReplies(store);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].entry, "OURS.rpy");
}

TEST_F(RecoveryTest, NoDiscardsTheRepliesAndSweepsEverything)
{
    writeBoard("HOME", "Home BBS");
    leaveReplies("HOME");
    dir.makeDir("temp/EMPTY.rpy");
    dir.makeDir("temp/TQABCDEF");
    // Has to be queued before the call, as the question is asked inside recoverAndSweep.
    prompter.answerNext(Answer::No);

    app::recoverAndSweep(store, prompter, yield);

    prompter.verify();
    EXPECT_FALSE(fs::exists(dir / "temp/HOME.rpy"));
    EXPECT_FALSE(fs::exists(dir / "temp/EMPTY.rpy"));
    // The sweep also takes leftover TQ directories, which hold no replies of their own.
    EXPECT_FALSE(fs::exists(dir / "temp/TQABCDEF"));
}

TEST_F(RecoveryTest, RepliesThatCouldNotBePackedSurviveTheSweep)
{
    writeBoard("HOME", "Home BBS");
    leaveReplies("HOME");
    leaveReplies("LOST");
    // Gives the two boards different reasons to fail: HOME has a board copy but no reply folder,
    // while LOST has no board copy at all.
    store.set(settings::key::ReplyPath, ""); // saving has nowhere to go
    prompter.answerNext(Answer::Yes);

    app::recoverAndSweep(store, prompter, yield);

    EXPECT_TRUE(prompter.wasShown("Can't recover without" + (dir / "mail/LOST.Inf").string()));
    EXPECT_TRUE(fs::exists(dir / "temp/HOME.rpy/HOME.Upl"));
    EXPECT_TRUE(fs::exists(dir / "temp/LOST.rpy/LOST.Upl"));
    // The lock file must not stay behind after a failed save, though the replies do.
    EXPECT_FALSE(fs::exists(dir / "temp/HOME.rpy/.tarvelo.lock"));
    // Offered again at the next start.
    EXPECT_EQ(app::findUnsavedReplies(store).size(), 2u);
}

TEST_F(RecoveryTest, TwoBoardsArePackedIntoTheirReplyPackets)
{
    platform::setOwnProgramDirectory(TQUZ_DIR);
    writeBoard("HOME", "Home BBS");
    writeBoard("WORK", "Work BBS");
    leaveReplies("HOME");
    leaveReplies("WORK");
    // One Yes covers both boards; the question is not repeated for each packet.
    prompter.answerNext(Answer::Yes);

    app::recoverAndSweep(store, prompter, yield);

    EXPECT_GT(fs::file_size(dir / "reply/HOME.New"), 0u);
    EXPECT_GT(fs::file_size(dir / "reply/WORK.New"), 0u);
    EXPECT_FALSE(fs::exists(dir / "temp/HOME.rpy"));
    EXPECT_FALSE(fs::exists(dir / "temp/WORK.rpy"));
}

// Regression: a close archiver that wrote the packet and then cut it short
// (ending well) had the cut packet put in place and the replies swept away.
TEST_F(RecoveryTest, APacketCutShortKeepsTheRepliesAndTheOldPacket)
{
    platform::setOwnProgramDirectory(TQUZ_DIR);
    // Packs properly with tquz and then keeps only the first half of the bytes, so a packet of 900
    // bytes ends up with 450. The exit status is that of the last mv, which reports success, so
    // the damage can be noticed only by looking at the packet.
    const fs::path cutter = dir.write(
        "cutter.sh", "#!/bin/sh\n"
                     "tquz \"$1\" \"$2\" -c || exit 1\n"
                     "n=$(wc -c < \"$1\"); head -c $((n / 2)) \"$1\" > \"$1.cut\"; mv \"$1.cut\" \"$1\"\n");
    fs::permissions(cutter, fs::perms::owner_all);
    const std::string tquzDir = TQUZ_DIR;
    // The script calls tquz, wc, head and mv by name, so both the tquz directory and the system
    // ones must be on PATH.
    const ScopedEnv path("PATH", tquzDir + ":/usr/bin:/bin");
    // The packet file and the reply files arrive as the script's $1 and $2.
    store.set(settings::key::CloseZip, cutter.string() + " %f %d");
    writeBoard("HOME", "Home BBS");
    leaveReplies("HOME");
    dir.write("reply/HOME.New", "the old packet");
    prompter.answerNext(Answer::Yes);

    app::recoverAndSweep(store, prompter, yield);

    EXPECT_TRUE(prompter.wasShown("Can't Write Reply Packet " + (dir / "reply/HOME.New").string()));
    EXPECT_TRUE(prompter.wasShown("The replies could not be packed; they are kept for the next start: HOME.rpy"));
    // The old packet must be whole after the failure, which shows that the new one was not written
    // over it.
    EXPECT_EQ(readFileBytes(dir / "reply/HOME.New"), "the old packet");
    EXPECT_EQ(readFileBytes(dir / "temp/HOME.rpy/1.001"), "Hello there\r\n");
    EXPECT_EQ(app::findUnsavedReplies(store).size(), 1u);
}

} // namespace
} // namespace tarvelo::testing
