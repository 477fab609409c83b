/*
 * Checks the saver that packs a reply directory into a reply packet. Each test builds a directory
 * with one reply by hand, fills a ReplySaveRequest with the directory, the packet id, the archiver
 * commands and the target, and passes it to UploadReplySaver. The result, the messages shown and
 * the files on disk are then compared: after a failure the replies must still exist and any older
 * packet must be unchanged.
 */
#include "app/reply_saver.h"

#include <filesystem>

#include "app_fixture.h"
#include "platform/process.h"
#include "support/scoped_env.h"
#include "support/scripted_prompter.h"
#include "upload/upl_file.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;

// Adds nothing to AppFixture; as a class of its own it gives the suite its name.
class ReplySaverTest : public AppFixture {};

// Regression: a reply packet that could not be written gave "Error Saving
// Replies" twice, once from the saver and once from the packet document,
// and neither said what had failed.
TEST_F(ReplySaverTest, ReplySaverTellsWhyAndLeavesErrorSavingRepliesToTheDocument)
{
    platform::setOwnProgramDirectory(TQUZ_DIR);
    const fs::path rpy = dir.makeDir("temp/HOME.rpy");
    bluewave::InfHeader header;
    ASSERT_TRUE(upload::ensureUplFile(rpy, "HOME", header));
    upload::UplRecord reply;
    reply.setFileName("1.001");
    writeFileBytes(rpy / "1.001", "Hello there\r\n");
    ASSERT_TRUE(upload::appendReply(upload::replyDirFile(rpy, "HOME", upload::ext::Upl), reply));

    // A plain file used as if it were a folder: no packet can be created below it, whatever rights
    // the test runs with.
    const fs::path notAFolder = dir.write("plain.txt", "a file");
    bluewave::ReplySaveRequest request;
    request.replyDirectory = rpy;
    request.packetId = "HOME";
    // Both commands come from the store, so the archiver settings are not what makes this save
    // fail.
    request.closeCommand = store.get(settings::key::CloseZip);
    request.openCommand = store.get(settings::key::OpenZip);
    request.replyPacket = notAFolder / "HOME.New";

    ScriptedPrompter prompter;
    platform::NoYield yield;
    app::UploadReplySaver saver(prompter, yield);
    EXPECT_FALSE(saver.saveReplies(request));
    // Comparing the whole list proves that the reason is shown once and that no second message
    // follows it.
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Can't Write Reply Packet " + request.replyPacket.string()});
    EXPECT_TRUE(fs::exists(rpy / "1.001"));
}

// The saver reads the packet back with the document's open template: a
// packet the close archiver cut short is not put in place.
TEST_F(ReplySaverTest, APacketIsTakenOnlyWhenItReadsBack)
{
    platform::setOwnProgramDirectory(TQUZ_DIR);
    const std::string tquzDir = TQUZ_DIR;
    // The script below finds tquz and the system tools through PATH.
    const ScopedEnv path("PATH", tquzDir + ":/usr/bin:/bin");
    const fs::path rpy = dir.makeDir("temp/HOME.rpy");
    bluewave::InfHeader header;
    ASSERT_TRUE(upload::ensureUplFile(rpy, "HOME", header));
    upload::UplRecord reply;
    reply.setFileName("1.001");
    writeFileBytes(rpy / "1.001", "Hello there\r\n");
    ASSERT_TRUE(upload::appendReply(upload::replyDirFile(rpy, "HOME", upload::ext::Upl), reply));
    // Writes a good packet, cuts it to half its size and still ends with success, so the exit
    // status alone would let it through.
    const fs::path cutter = dir.write(
        "cutter.sh", "#!/bin/sh\n"
                     "tquz \"$1\" \"$2\" -c || exit 1\n"
                     "n=$(wc -c < \"$1\"); head -c $((n / 2)) \"$1\" > \"$1.cut\"; mv \"$1.cut\" \"$1\"\n");
    fs::permissions(cutter, fs::perms::owner_all);
    dir.write("reply/HOME.New", "the old packet");

    bluewave::ReplySaveRequest request;
    request.replyDirectory = rpy;
    request.packetId = "HOME";
    request.closeCommand = cutter.string() + " %f %d";
    // The open command stays the normal one, as it is what reads the cut packet back and finds it
    // bad.
    request.openCommand = store.get(settings::key::OpenZip);
    request.replyPacket = dir / "reply/HOME.New";
    ScriptedPrompter prompter;
    platform::NoYield yield;
    app::UploadReplySaver saver(prompter, yield);

    EXPECT_FALSE(saver.saveReplies(request));
    // after the unpacking archiver's own report, if it made one
    ASSERT_FALSE(prompter.texts().empty());
    // Only the last message is fixed; the unpacking archiver may or may not have added its own
    // before it.
    EXPECT_EQ(prompter.texts().back(), "Can't Write Reply Packet " + request.replyPacket.string());
    EXPECT_EQ(readFileBytes(request.replyPacket), "the old packet");
    EXPECT_TRUE(fs::exists(rpy / "1.001"));

    // Forgets the messages of the failed save, so that the check for silence below covers the
    // second save alone.
    prompter.clearShown();
    // Only the close command changes. The same saver and the same reply directory must then
    // succeed, which shows that the failure did not use anything up.
    request.closeCommand = store.get(settings::key::CloseZip);
    EXPECT_TRUE(saver.saveReplies(request));
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_NE(readFileBytes(request.replyPacket), "the old packet");
}

} // namespace
} // namespace tarvelo::testing
