/*
 * Checks the tool bar and tool box button lists, the picture table, the tool box layout and the
 * user's shortcut keys. The list and key tests put raw entries into the settings store, or let a
 * loader write its defaults, and compare what the app functions return with what the store holds.
 * gtest builds the fixture anew for each test, so a section is absent until that test or a loader
 * writes it.
 */
#include "app/button_lists.h"
#include "app/user_keys.h"

#include "app_fixture.h"

namespace tarvelo::testing {
namespace {

using BarsTest = AppFixture;

TEST_F(BarsTest, MissingListsGetTheirDefaultsWritten)
{
    const auto bar = app::loadButtonList(store, app::Bar::ToolBar);
    ASSERT_EQ(bar.size(), 30u);
    // The fallback of -1 would show through if loading had only returned the defaults without
    // storing them.
    EXPECT_EQ(store.readInt("ToolBar", "NumButtons", -1), 30);
    EXPECT_EQ(store.readInt("ToolBar", "Buttons0", -1), 57600);
    EXPECT_EQ(store.readInt("ToolBar", "Buttons2", -1), 0);
    EXPECT_EQ(store.readInt("ToolBar", "Buttons29", -1), 57666);
    EXPECT_EQ(app::loadButtonList(store, app::Bar::ToolBox).size(), 23u);
    EXPECT_EQ(store.readInt("ToolBox", "Buttons22", -1), 57666);
}

TEST_F(BarsTest, StoredListsAreReadAsStoredAndCappedAt64)
{
    store.writeInt("ToolBox", "NumButtons", 3);
    store.writeInt("ToolBox", "Buttons0", 50011);
    store.writeString("ToolBox", "Buttons1", "junk");
    // The count decides the length: the text "junk" and the missing Buttons2 both read as 0 and
    // keep their places.
    EXPECT_EQ(app::loadButtonList(store, app::Bar::ToolBox), (std::vector<int>{50011, 0, 0}));
    store.writeInt("ToolBox", "NumButtons", 100);
    EXPECT_EQ(app::loadButtonList(store, app::Bar::ToolBox).size(), 64u);
}

TEST(PictureTable, PositionsFollowTheTable)
{
    EXPECT_EQ(app::picturePosition(57600), 0);
    EXPECT_EQ(app::picturePosition(57667), 60);
    EXPECT_EQ(app::picturePosition(50018), 61);
    EXPECT_EQ(app::picturePosition(0), app::kNoPicture);
    EXPECT_EQ(app::picturePosition(12345), app::kNoPicture);
}

TEST(ToolBoxGrid, TwentyThreeButtonsInFiveColumnsMakeFiveRows)
{
    app::ToolBoxGrid grid{23, 5, app::buttonSize(200, true)};
    EXPECT_EQ(grid.rows(), 5);
    // The steps of 23 and 21 are one pixel less than the 24 by 22 button, so five columns and five
    // rows give a window of 128 by 129.
    EXPECT_EQ(grid.windowSize(), (app::PixelSize{23 * 5 + 13, 23 + 21 * 5 + 1}));
    // The last row holds three buttons.
    EXPECT_EQ(grid.hitTest(grid.origin(22).width + 2, grid.origin(22).height + 2), 22);
    // 30 pixels to the right is past the 24 pixel button, where the last row has no further one.
    EXPECT_EQ(grid.hitTest(grid.origin(22).width + 30, grid.origin(22).height + 2), -1);
    // Reshaping to a width or height gives whole buttons.
    EXPECT_EQ(grid.columnsForWidth(grid.windowSize().width), 5);
    EXPECT_EQ(grid.columnsForWidth(10), 1);
    // 23 buttons in 12 columns make two rows, and the height of that window must lead back to 12
    // columns.
    EXPECT_EQ(grid.columnsForHeight(app::ToolBoxGrid{23, 12, grid.button}.windowSize().height), 12);
}

TEST(ButtonSizes, SmallKeepsTheStartSizeUntilChanged)
{
    EXPECT_EQ(app::buttonSize(200, true), (app::PixelSize{24, 22}));
    EXPECT_EQ(app::buttonSize(200, false), (app::PixelSize{22, 21}));
    EXPECT_EQ(app::buttonSize(202, true), (app::PixelSize{40, 38}));
}

using UserKeysTest = AppFixture;

TEST_F(UserKeysTest, LoadedAndMatchedInTableOrder)
{
    store.writeInt("User Accel Table", "NumKeys", 4);
    store.writeString("User Accel Table", "Key0", "116,1,50011");
    store.writeString("User Accel Table", "Key1", "");
    store.writeString("User Accel Table", "Key2", "116,1,50026");
    store.writeString("User Accel Table", "Key3", "65,0,50012");
    store.writeString("User Accel Table", "Key4", "66,0,50013"); // past NumKeys
    const auto table = app::loadUserKeys(store);
    ASSERT_EQ(table.size(), 4u);
    // An empty entry stays in the table as a default key, so later keys keep their index.
    EXPECT_EQ(table[1], app::UserKey{});
    // Key0 and Key2 both ask for code 116 with flag 1; the earlier one wins, giving 50011 and not
    // 50026.
    EXPECT_EQ(app::matchUserKey(table, 116, 1, false), 50011);
    EXPECT_EQ(app::matchUserKey(table, 116, 0, false), 0);
    EXPECT_EQ(app::matchUserKey(table, 66, 0, false), 0);
    // Plain letters belong to the editor of a Write Window; F5 does not.
    EXPECT_EQ(app::matchUserKey(table, 65, 0, false), 50012);
    EXPECT_EQ(app::matchUserKey(table, 65, 0, true), 0);
    EXPECT_EQ(app::matchUserKey(table, 116, 1, true), 50011);
}

} // namespace
} // namespace tarvelo::testing
