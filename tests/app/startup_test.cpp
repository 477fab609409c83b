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

} // namespace
} // namespace tarvelo::testing
