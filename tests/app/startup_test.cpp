/*
 * Checks the decisions made while the program starts: whether this is a first run, which folder to
 * work in, what packet the command line names, and whether to unpack it early. The arguments are
 * first joined into one text, which is then resolved against the start folder. The last test uses
 * a small script in place of the archiver and watches the temporary root to see if an unpack was
 * begun.
 */
#include "app/startup.h"

#include "app_fixture.h"

namespace tarvelo::testing {
namespace {

using StartupTest = AppFixture;

TEST_F(StartupTest, FirstRunIsToldByTheMissingKey)
{
    EXPECT_TRUE(app::isFirstRun(store));
    // An empty value is enough: it is the presence of the key that ends the first run, not what it
    // holds.
    store.writeString("Paths", "Tarvelo Directory", "");
    EXPECT_FALSE(app::isFirstRun(store));
}

TEST_F(StartupTest, WorkingFolderIsTheMailFolderOrHome)
{
    // The slash at the end must be dropped, because paths with and without it do not compare
    // equal.
    store.set(settings::key::DefaultMailPath, (dir / "mail").string() + "/");
    EXPECT_EQ(app::workingFolder(store, "/home/x"), dir / "mail");
    store.set(settings::key::DefaultMailPath, "");
    EXPECT_EQ(app::workingFolder(store, "/home/x"), std::filesystem::path("/home/x"));
}

struct CommandLineCase {
    const char* name;
    std::string given;
    std::filesystem::path expected;
};

class CommandLinePacketTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLinePacketTest, RelativeNamesAreTakenFromTheStartFolder)
{
    EXPECT_EQ(app::commandLinePacket(GetParam().given, "/start/here"), GetParam().expected);
}

// The Parent case keeps its ".." as given, so the name is joined to the start folder but not
// shortened. The last argument names each test after its case instead of a number.
INSTANTIATE_TEST_SUITE_P(
    Names, CommandLinePacketTest,
    ::testing::Values(CommandLineCase{"None", "", ""},
                      CommandLineCase{"Plain", "DEMO.SU1", "/start/here/DEMO.SU1"},
                      CommandLineCase{"Subfolder", "mail/my home.su1", "/start/here/mail/my home.su1"},
                      CommandLineCase{"Parent", "../DEMO.SU1", "/start/here/../DEMO.SU1"},
                      CommandLineCase{"Absolute", "/mail/DEMO.SU1", "/mail/DEMO.SU1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineText, WordsJoinedByBlanksAndTrimmed)
{
    // The first argument is the program itself and is not part of the text.
    const char* none[] = {"tarvelo"};
    const char* one[] = {"tarvelo", " HOME.SU1\t"};
    // A file name with a blank that the shell split in two is put together again.
    const char* split[] = {"tarvelo", "my", "home.su1"};
    EXPECT_EQ(app::commandLineText(1, none), "");
    EXPECT_EQ(app::commandLineText(2, one), "HOME.SU1");
    EXPECT_EQ(app::commandLineText(3, split), "my home.su1");
}

// The packet named on the command line starts unpacking at once, except on a
// first run, whose Setup may still change the folders and archivers.
TEST_F(StartupTest, CommandLinePacketStartsUnpackingUnlessFirstRun)
{
    // Takes the place of the unpacking archiver and leaves a file in the directory it is given as
    // its second argument.
    const auto standIn = dir.write("bin/unz", "#!/bin/sh\necho ran > \"$2/RAN\"\n");
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    store.set(settings::key::OpenZip, standIn.string() + " %f %d");
    // Begins with the signature of a zip entry, but is no complete archive; the script never reads
    // it.
    dir.write("mail/HOME.SU1", std::string("PK\x03\x04") + " no directory");
    const auto mail = dir / "mail";
    const auto temp = dir / "temp";

    EXPECT_FALSE(app::startCommandLineUnpack("HOME.SU1", mail, store)); // first run
    store.writeString("Paths", "Tarvelo Directory", "");
    EXPECT_FALSE(app::startCommandLineUnpack("", mail, store));
    EXPECT_FALSE(app::startCommandLineUnpack("NOPE.SU1", mail, store));
    // None of the three refusals may leave a directory behind.
    EXPECT_TRUE(std::filesystem::is_empty(temp));

    auto early = app::startCommandLineUnpack("HOME.SU1", mail, store);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->packet(), mail / "HOME.SU1");
    EXPECT_FALSE(std::filesystem::is_empty(temp));
    // Letting go of an unpack that was not used removes its temporary directory as well.
    early.reset();
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

} // namespace
} // namespace tarvelo::testing
