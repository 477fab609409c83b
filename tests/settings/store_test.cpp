/*
 * Pins down what Store gives for settings that are missing, damaged, too long or impossible to
 * write, and where tempRoot comes from. Typed keys carry their section, name and default, so most
 * tests write raw INI text with the fixture and read it through a key. Each call of store() makes
 * a new Store on the same path, while tests of writing keep one object because the failure
 * callback is set on it.
 */
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/keys.h"
#include "settings/settings.h"
#include "settings_fixture.h"

namespace tarvelo::settings::test {
namespace {

struct IntDefaultCase {
    const char* name;
    IntKey key;
    int expected;
};

// SettingsFileTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class IntDefaults : public SettingsFileTest,
                    public ::testing::WithParamInterface<IntDefaultCase> {};

TEST_P(IntDefaults, MissingFileGivesDefault)
{
    // The fixture makes the scratch folder but no settings file, so the value can come from
    // nowhere but the key.
    EXPECT_EQ(store().get(GetParam().key), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, IntDefaults,
    ::testing::Values(
        IntDefaultCase{"JumpAreas", key::JumpAreas, 1},
        IntDefaultCase{"SaveLast", key::SaveLast, 2},
        IntDefaultCase{"ReplyHandling", key::ReplyHandling, 2},
        IntDefaultCase{"DeleteOnClose", key::DeleteOnClose, 0},
        IntDefaultCase{"DefaultPacketInFileDialogs", key::DefaultPacketFileDialog, 1},
        IntDefaultCase{"DefaultPacketInSetup", key::DefaultPacketSetup, 0},
        IntDefaultCase{"BreakBetweenMessages", key::BreakBetweenMessages, 1},
        IntDefaultCase{"ScreenTop", key::ScreenTop, 22},
        IntDefaultCase{"ScreenBottom", key::ScreenBottom, 400},
        IntDefaultCase{"ToolBarButtons", key::ToolBarNumButtons, 30},
        IntDefaultCase{"ToolBoxHasNoList", key::ToolBoxNumButtons, -1},
        IntDefaultCase{"ToolBoxLeft", key::ToolBoxLeft(1024), 924},
        IntDefaultCase{"ToolBoxTop", key::ToolBoxTop(768), 256},
        IntDefaultCase{"ReadWindowLeft", key::ReadWindow.left(37), 37},
        IntDefaultCase{"NumKeys", key::NumKeys, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct StringDefaultCase {
    const char* name;
    StringKey key;
    const char* expected;
};

class StringDefaults : public SettingsFileTest,
                       public ::testing::WithParamInterface<StringDefaultCase> {};

TEST_P(StringDefaults, MissingFileGivesDefault)
{
    EXPECT_EQ(store().get(GetParam().key), GetParam().expected);
}

// The comparison is exact, so the %f and %d placeholders and the order of the arguments are part
// of what is checked.
INSTANTIATE_TEST_SUITE_P(
    Settings, StringDefaults,
    ::testing::Values(
        StringDefaultCase{"OpenZip", key::OpenZip, "Tquz.Exe %f %d -o"},
        StringDefaultCase{"CloseZip", key::CloseZip, "Tquz.Exe %f %d -c"},
        StringDefaultCase{"OpenLzh", key::OpenLzh, "Tquz.Exe %f %d -o"},
        StringDefaultCase{"CloseLzh", key::CloseLzh, "lha.Exe a /m %f %d/"},
        StringDefaultCase{"OpenArj", key::OpenArj, "arj.Exe e %f %d"},
        StringDefaultCase{"CloseArj", key::CloseArj, "arj.Exe u %f %d"},
        StringDefaultCase{"QuotePrefix", key::QuotePrefix, "%f%l>"},
        StringDefaultCase{"Editor", key::Editor, "xdg-open"},
        StringDefaultCase{"TempDir", key::TempDir, ""},
        StringDefaultCase{"TagLineFile", key::TagLineFile, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, MissingFileHasNoKeysAndMarksFirstRun)
{
    // get would hide the missing file behind a default; hasKey is the call that can tell the
    // difference.
    EXPECT_FALSE(store().hasKey(key::TarveloDirectory.section, key::TarveloDirectory.key));
}

TEST_F(SettingsFileTest, GarbledFileGivesDefaults)
{
    using namespace std::string_literals;
    // The s suffix keeps the whole length. As a plain C string the text would end at its first
    // byte, a zero, and the file would be empty. The section header is left open and SaveLast has
    // no value, so neither may count.
    writeFile("\x00\xff\x01[[=\n=\n\x1a\x80garbage\r\n[Settings\nSaveLast\n"s);
    const Store s = store();
    EXPECT_EQ(s.get(key::SaveLast), 2);
    EXPECT_EQ(s.get(key::OpenZip), "Tquz.Exe %f %d -o");
}

struct IntTextCase {
    const char* name;
    const char* text;
    int expected;
};

class IntFromText : public SettingsFileTest,
                    public ::testing::WithParamInterface<IntTextCase> {};

TEST_P(IntFromText, ReadsLeadingDecimalNumber)
{
    writeFile(std::string("[Settings]\nDefaultSort=") + GetParam().text + "\n");
    // 55 appears in none of the expected results: once the key is present, unreadable text gives 0
    // and not the caller's default.
    EXPECT_EQ(store().readInt("Settings", "DefaultSort", 55), GetParam().expected);
}

// The number ends at the first character that is no digit, so "12abc" gives 12. Values beyond the
// range of int stop at its ends and do not wrap.
INSTANTIATE_TEST_SUITE_P(
    Settings, IntFromText,
    ::testing::Values(IntTextCase{"Plain", "3", 3},
                      IntTextCase{"TrailingText", "12abc", 12},
                      IntTextCase{"Negative", "-3", -3},
                      IntTextCase{"NoNumber", "abc", 0},
                      IntTextCase{"PresentButEmpty", "", 0},
                      IntTextCase{"LoneSign", "-", 0},
                      IntTextCase{"HugeSaturates", "99999999999", INT_MAX},
                      IntTextCase{"HugeNegativeSaturates", "-99999999999", INT_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, PresentEmptyStringIsNotTheDefault)
{
    writeFile("[Settings]\nQuotePrefix=\n");
    EXPECT_EQ(store().get(key::QuotePrefix), "");
}

TEST_F(SettingsFileTest, WritesMakeTheFolderAndReadBack)
{
    Store s = store();
    int failures = 0;
    // A failed write is reported through this callback, so the test counts calls to show that
    // there were none.
    s.onWriteFailure([&](const std::string&) { ++failures; });

    s.set(key::DefaultSort, -42);
    s.set(key::QuoteHeader, "");
    s.set(key::OpenArj, "arj x %f \"%d\"");

    EXPECT_EQ(failures, 0);
    const std::string text = fileText();
    EXPECT_NE(text.find("DefaultSort=-42"), std::string::npos) << text;
    EXPECT_NE(text.find("QuoteHeader="), std::string::npos) << text;
    EXPECT_EQ(s.get(key::DefaultSort), -42);
    // Section and key are found without regard to case, although the file keeps the spelling it
    // was written with.
    EXPECT_TRUE(s.hasKey("settings", "quoteheader"));
    EXPECT_EQ(s.get(key::QuoteHeader), "");
    // Quotes inside a value must survive, as a packer command may need them around a path.
    EXPECT_EQ(s.get(key::OpenArj), "arj x %f \"%d\"");
}

TEST_F(SettingsFileTest, LongStringIsCutAt259)
{
    writeFile("[Paths]\nReplyPath=" + std::string(300, 'r') + "\n");
    EXPECT_EQ(store().get(key::ReplyPath), std::string(259, 'r'));
}

TEST_F(SettingsFileTest, CutNeverSplitsAUtf8Character)
{
    // "é" would occupy bytes 258 and 259: only its first byte fits.
    writeFile("[Paths]\nReplyPath=" + std::string(258, 'r') + "\xc3\xa9tail\n");
    // A plain cut at 259 would leave the lone byte C3 at the end, so the result is one byte
    // shorter than the limit.
    EXPECT_EQ(store().get(key::ReplyPath), std::string(258, 'r'));
}

TEST_F(SettingsFileTest, HandWrittenTaglineFileIsTheSameKey)
{
    writeFile("[Pick Lists]\nTaglineFile=mine.txt\n");
    Store s = store();
    EXPECT_EQ(s.get(key::TagLineFile), "mine.txt");

    // The write has to replace the existing line although its key may differ in case. A second
    // line would leave two values for one setting.
    s.set(key::TagLineFile, "other.txt");
    EXPECT_EQ(s.get(key::TagLineFile), "other.txt");
    const std::string text = fileText();
    EXPECT_EQ(text.find("mine.txt"), std::string::npos) << "old line kept beside the new one:\n"
                                                        << text;
}

TEST_F(SettingsFileTest, LineBreakInValueCannotAddLines)
{
    Store s = store();
    s.set(key::Signature, "Bye\r\n[Packers]\r\nOpenZip=rm -rf %d");
    // The value ends at the first line break. Written whole, its remainder would become a section
    // and a key of their own, and the OpenZip read below would no longer give the default.
    EXPECT_EQ(s.get(key::Signature), "Bye");
    EXPECT_EQ(s.get(key::OpenZip), "Tquz.Exe %f %d -o");
}

TEST_F(SettingsFileTest, WriteFailureIsReportedOnce)
{
    // The settings folder's place is taken by a plain file.
    std::filesystem::create_directories(root_);
    // A folder cannot be made where a file of that name stands. Unlike removed permissions, this
    // also stops a run as root.
    std::ofstream(root_ / "tarvelo") << "not a folder";
    Store s = store();
    std::vector<std::string> reports;
    s.onWriteFailure([&](const std::string& text) { reports.push_back(text); });

    s.set(key::SaveLast, 1);
    s.set(key::Editor, "vi");
    s.set(key::SaveLast, 0);

    // Three writes to two keys fail, yet there is one report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Can't write the settings file " + path_.string());
    // A value that could not be written is not kept in memory either, so the default comes back.
    EXPECT_EQ(s.get(key::SaveLast), 2);
}

class TempRootTest : public SettingsFileTest {
protected:
    void SetUp() override
    {
        // Has to come first, because it sets root_, which the new TEMP value is built from.
        SettingsFileTest::SetUp();
        if (const char* old = std::getenv("TEMP"))
            oldTemp_ = old;
        setenv("TEMP", (root_ / "envtemp").c_str(), 1);
    }
    void TearDown() override
    {
        // An unset TEMP must be unset again; setting it to an empty string would be a different
        // state for later tests.
        if (oldTemp_)
            setenv("TEMP", oldTemp_->c_str(), 1);
        else
            unsetenv("TEMP");
        SettingsFileTest::TearDown();
    }
    std::optional<std::string> oldTemp_;
};

TEST_F(TempRootTest, SettingWinsOverTemp)
{
    writeFile("[Paths]\nTemp Dir=/srv/tarvelo-tmp\n");
    EXPECT_EQ(store().tempRoot(), "/srv/tarvelo-tmp");
}

TEST_F(TempRootTest, EmptyOrAbsentSettingMeansTemp)
{
    // The envtemp folder is never created here, so tempRoot has to return the name without
    // requiring that it exists.
    EXPECT_EQ(store().tempRoot(), (root_ / "envtemp").string());
    writeFile("[Paths]\nTemp Dir=\n");
    EXPECT_EQ(store().tempRoot(), (root_ / "envtemp").string());
}

} // namespace
} // namespace tarvelo::settings::test
