/*
 * Checks the texts shown for shortcut keys and the saving of key tables and button lists. The text
 * tests go from key code and modifier flags to a text and from a text back to its parts, without a
 * store. The saving tests write through the app functions, load again and also read the raw
 * entries, since a shorter list leaves old entries behind.
 */
#include "app/button_lists.h"
#include "app/key_texts.h"
#include "app/user_keys.h"

#include "app_fixture.h"

namespace tarvelo::testing {
namespace {

TEST(KeyTexts, NamesAndCodesBothWays)
{
    struct Case {
        int code;
        const char* name;
    };
    for (const Case c : {Case{27, "Escape"}, Case{32, "Space"}, Case{33, "PG UP"}, Case{34, "PG DN"},
                         Case{37, "Left Arrow"}, Case{40, "Down Arrow"}, Case{48, "0"}, Case{65, "A"},
                         Case{91, "["}, Case{112, "F1"}, Case{116, "F5"}, Case{123, "F12"}}) {
        EXPECT_EQ(app::keyName(c.code), c.name) << c.code;
        EXPECT_EQ(app::keyCodeOfName(c.name), c.code) << c.name;
    }
    // 124 is the code just past F12, so the named range ends at 123.
    for (const int unnamed : {8, 13, 17, 45, 96, 124})
        EXPECT_EQ(app::keyName(unnamed), "") << unnamed;
    // A name of more than one character that is not in the table never matches.
    EXPECT_EQ(app::keyCodeOfName("Insert"), 0);
    EXPECT_EQ(app::keyCodeOfName(""), 0);
}

TEST(KeyTexts, ModifiersInFixedOrder)
{
    // The flags are bits: 1 for Ctrl, 2 for Shift and 4 for Alt, so 7 shows all three.
    EXPECT_EQ(app::keyText(116, 7), "<Ctrl>+<Shift>+<Alt>+F5");
    EXPECT_EQ(app::keyText(65, 0), "A");
    // Code 17 has no name, so the text ends after the plus sign.
    EXPECT_EQ(app::keyText(17, 1), "<Ctrl>+");
    // Reading a text back does not depend on the order of the modifiers: Alt 4 and Ctrl 1 add up
    // to 5.
    EXPECT_EQ(app::flagsOfKeyText("<Alt>+<Ctrl>+X"), 5);
    EXPECT_EQ(app::keyNameOfText("<Ctrl>+<Shift>+PG UP"), "PG UP");
    EXPECT_EQ(app::keyNameOfText("Home"), "Home");
    // Ctrl pressed and let go names no key.
    EXPECT_FALSE(app::keyTextHasKey("<Ctrl>+"));
    EXPECT_FALSE(app::keyTextHasKey(""));
    EXPECT_TRUE(app::keyTextHasKey("<Ctrl>+F5"));
}

using SaveKeysTest = AppFixture;

TEST_F(SaveKeysTest, FewerKeysLeaveTheOldEntriesUnread)
{
    const std::vector<app::UserKey> five{{65, 0, 50012}, {66, 1, 50013}, {67, 2, 50014},
                                         {68, 4, 50009}, {116, 1, 50011}};
    app::saveUserKeys(store, five);
    EXPECT_EQ(app::loadUserKeys(store), five);
    const std::vector<app::UserKey> two{{116, 1, 50011}, {112, 0, 57600}};
    app::saveUserKeys(store, two);
    EXPECT_EQ(store.readInt("User Accel Table", "NumKeys", -1), 2);
    EXPECT_EQ(store.readString("User Accel Table", "Key0"), "116,1,50011");
    // Saving two keys replaces Key0, Key1 and the count. Key4 still holds the fifth key of the
    // first save, and only NumKeys keeps the loader from reaching it.
    EXPECT_EQ(store.readString("User Accel Table", "Key4"), "116,1,50011");
    EXPECT_EQ(app::loadUserKeys(store), two);
}

TEST_F(SaveKeysTest, ButtonListAndSizeRoundTrip)
{
    const std::vector<int> ids{57601, 0, 50011};
    app::saveButtonList(store, app::Bar::ToolBox, ids);
    app::setButtonSizeId(store, app::Bar::ToolBox, 202);
    EXPECT_EQ(app::loadButtonList(store, app::Bar::ToolBox), ids);
    EXPECT_EQ(app::buttonSizeId(store, app::Bar::ToolBox), 202);
    // The size was set for the tool box alone, so the tool bar still reports 200.
    EXPECT_EQ(app::buttonSizeId(store, app::Bar::ToolBar), 200);
    // The cap of 64 holds on saving too: of 70 ids given, the stored count is 64.
    app::saveButtonList(store, app::Bar::ToolBar, std::vector<int>(70, 50011));
    EXPECT_EQ(store.readInt("ToolBar", "NumButtons", -1), 64);
}

} // namespace
} // namespace tarvelo::testing
