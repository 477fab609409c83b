/*
 * Checks the file work around packets: which filter the open dialog starts with, renaming,
 * deleting, the list of boards, and the making of a new reply packet. The tests create small files
 * or board copies in the fixture's mail folder, call the app function, and look at both its result
 * and what is on disk. A new reply packet is built from a board's .Inf file, so writeBoard has to
 * come first there.
 */
#include "app/packet_files.h"

#include <filesystem>

#include "app_fixture.h"
#include "support/scripted_prompter.h"

namespace tarvelo::testing {
namespace {

namespace fs = std::filesystem;

using PacketFilesTest = AppFixture;

TEST_F(PacketFilesTest, FilterPreselection)
{
    EXPECT_EQ(app::preselectedFilter(store), 1); // absent: Qwk
    store.writeInt("Settings", "DefaultPacket", 0);
    EXPECT_EQ(app::preselectedFilter(store), 0);
    // A stored value above the range comes back as the highest filter, 3.
    store.writeInt("Settings", "DefaultPacket", 9);
    EXPECT_EQ(app::preselectedFilter(store), 3);
}

TEST_F(PacketFilesTest, RenameIsRefusedBeforeAnythingChanges)
{
    const fs::path a = dir.write("mail/home.su1", "a");
    const fs::path b = dir.write("mail/home.su2", "b");
    EXPECT_EQ(app::renameRefusal(dir / "mail/none.su1", dir / "mail/x.su1"), "File Not Found");
    EXPECT_EQ(app::renameRefusal(a, b), "File Name Already Exists");
    EXPECT_EQ(app::renameRefusal(a, dir / "mail/home.su3"), std::nullopt);
    // renameRefusal only answers whether a rename may go ahead; the file under the taken name
    // keeps its contents.
    EXPECT_EQ(readFileBytes(b), "b");
    EXPECT_EQ(app::renameSource(dir / "mail", "my packet.su1"), dir / "mail/my packet.su1");
    // An absolute name stands by itself and is not put below the folder.
    EXPECT_EQ(app::renameSource(dir / "mail", "/elsewhere/x.su1"), fs::path("/elsewhere/x.su1"));
}

TEST_F(PacketFilesTest, DeleteFilesTakesNamesWithBlanksAndStopsAtAFailure)
{
    const fs::path one = dir.write("mail/my home.su1", "1");
    const fs::path two = dir.write("mail/work.qwk", "2");
    const fs::path three = dir.write("mail/club.fr1", "3");
    EXPECT_EQ(app::deleteFiles({one, two, three}), std::nullopt);
    EXPECT_FALSE(fs::exists(one) || fs::exists(two) || fs::exists(three));

    const fs::path four = dir.write("mail/four.su1", "4");
    // The result is the path that failed. Files later in the list are left alone, so four.su1 is
    // still there.
    EXPECT_EQ(app::deleteFiles({dir / "mail/gone.su1", four}), dir / "mail/gone.su1");
    EXPECT_TRUE(fs::exists(four));
}

TEST_F(PacketFilesTest, BoardsAreListedBySystemName)
{
    writeBoard("ZED", "Alpha Board");
    writeBoard("ABC", "Zulu Board");
    // Shares its system name with ZED to show the tie rule: equal names are ordered by file name,
    // so TWIN comes first although it was written last.
    writeBoard("TWIN", "Alpha Board");
    const auto boards = app::listBoards(dir / "mail");
    ASSERT_EQ(boards.size(), 3u);
    EXPECT_EQ(boards[0].listText(), "Alpha Board\tTWIN.Inf");
    EXPECT_EQ(boards[1].listText(), "Alpha Board\tZED.Inf");
    EXPECT_EQ(boards[2].listText(), "Zulu Board\tABC.Inf");
    // The id is taken from the file name after the tab, without its extension; a text without a
    // tab gives an empty id.
    EXPECT_EQ(app::packetIdOf(boards[1].listText()), "ZED");
    EXPECT_EQ(app::packetIdOf("no tab"), "");
}

TEST_F(PacketFilesTest, NewReplyPacketHasAnEmptyMixRecordPerArea)
{
    writeBoard("HOME", "Home BBS", 3);
    ScriptedPrompter prompter;
    auto made = app::createNewReplyPacket(dir / "mail", "HOME", store, prompter);
    ASSERT_TRUE(made);
    const fs::path t = made->current.tempDirectory;
    EXPECT_EQ(t.parent_path(), dir / "temp");
    EXPECT_EQ(made->current.archiveType, packets::ArchiveType::Zip);
    EXPECT_FALSE(made->current.closeCommand.empty());
    const auto mix = bluewave::readMix(t / "HOME.Mix");
    ASSERT_EQ(mix.size(), 3u);
    EXPECT_EQ(mix[2].areaNumber(), "3");
    EXPECT_EQ(mix[2].total(), 0);
    EXPECT_EQ(fs::file_size(t / "HOME.Fti"), 0u);
    EXPECT_EQ(fs::file_size(t / "HOME.Dat"), 0u);
    // The board's .Inf goes into the new packet at its full size, next to empty .Fti and .Dat
    // files.
    EXPECT_EQ(fs::file_size(t / "HOME.Inf"), fs::file_size(dir / "mail/HOME.Inf"));
}

TEST_F(PacketFilesTest, NewReplyPacketFromAHeaderOnlyCopyHasAnEmptyMix)
{
    writeBoard("HOME", "Home BBS", 0);
    ScriptedPrompter prompter;
    auto made = app::createNewReplyPacket(dir / "mail", "HOME", store, prompter);
    ASSERT_TRUE(made);
    // With no areas there are no records to write, but the .Mix file must still exist; file_size
    // would throw if it did not.
    EXPECT_EQ(fs::file_size(made->current.tempDirectory / "HOME.Mix"), 0u);
    // An id that leads out of the mail folder makes no packet.
    EXPECT_FALSE(app::createNewReplyPacket(dir / "mail", "../HOME", store, prompter));
}

} // namespace
} // namespace tarvelo::testing
