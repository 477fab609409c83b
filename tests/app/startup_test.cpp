#include "app/startup.h"

#include "app_fixture.h"

namespace tarvelo::testing {
namespace {

using StartupTest = AppFixture;

TEST_F(StartupTest, FirstRunIsToldByTheMissingKey)
{
    EXPECT_TRUE(app::isFirstRun(store));
    store.writeString("Paths", "Tarvelo Directory", "");
    EXPECT_FALSE(app::isFirstRun(store));
}

TEST_F(StartupTest, WorkingFolderIsTheMailFolderOrHome)
{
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

INSTANTIATE_TEST_SUITE_P(
    Names, CommandLinePacketTest,
    ::testing::Values(CommandLineCase{"None", "", ""},
                      CommandLineCase{"Plain", "DEMO.SU1", "/start/here/DEMO.SU1"},
                      CommandLineCase{"Subfolder", "mail/my home.su1", "/start/here/mail/my home.su1"},
                      CommandLineCase{"Parent", "../DEMO.SU1", "/start/here/../DEMO.SU1"},
                      CommandLineCase{"Absolute", "/mail/DEMO.SU1", "/mail/DEMO.SU1"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvelo::testing
