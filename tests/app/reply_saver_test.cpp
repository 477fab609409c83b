#include "app/reply_saver.h"

#include <filesystem>

#include "app_fixture.h"
#include "platform/process.h"
#include "support/scripted_prompter.h"
#include "upload/upl_file.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;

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

    const fs::path notAFolder = dir.write("plain.txt", "a file");
    bluewave::ReplySaveRequest request;
    request.replyDirectory = rpy;
    request.packetId = "HOME";
    request.closeCommand = store.get(settings::key::CloseZip);
    request.replyPacket = notAFolder / "HOME.New";

    ScriptedPrompter prompter;
    platform::NoYield yield;
    app::UploadReplySaver saver(prompter, yield);
    EXPECT_FALSE(saver.saveReplies(request));
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Can't Write Reply Packet " + request.replyPacket.string()});
    EXPECT_TRUE(fs::exists(rpy / "1.001"));
}

} // namespace
} // namespace tarvelo::testing
