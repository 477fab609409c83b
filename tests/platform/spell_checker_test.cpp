/*
 * Tests spell checking against small Hunspell dictionaries written into a temporary folder, so
 * results do not depend on what is installed, apart from the last test, which is skipped without a
 * system dictionary. Words go in and come out in CP437, while the dictionary has its own encoding
 * and the user's word list is UTF-8, so many checks follow an accented word through these
 * conversions. A dictionary must be written before open is called. Table tests cover how the
 * locale variables give a list of languages and how that list picks a dictionary.
 */
#include "platform/spell_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <hunspell.hxx>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tarvelo::platform {
namespace {

using tarvelo::testing::ScopedEnv;
using tarvelo::testing::TempDir;
namespace fs = std::filesystem;

// CP437 forms of the accented words.
constexpr const char* kCafeCp437 = "caf\x82";
// A hex escape swallows every hex digit after it. It ends here because v is not one; a word with a
// letter from a to f after the accent would need its literal split in two.
constexpr const char* kNaiveCp437 = "na\x8Bve";

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A dictionary of a few words in the given encoding; text is given in UTF-8
// and written in Latin-1 bytes for the 8-bit sets.
void writeDictionary(const TempDir& dir, const std::string& name, const std::string& encoding,
                     std::vector<std::string> words)
{
    // Every name other than UTF-8 gets Latin-1 bytes, so an encoding whose accents lie elsewhere
    // cannot be used with this helper.
    const bool eightBit = encoding != "UTF-8";
    auto encode = [&](const std::string& utf8) {
        if (!eightBit)
            return utf8;
        std::string out;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            // The second byte plus 0x40 is the Latin-1 code: é is C3 A9 in UTF-8, and 0x40 + 0xA9
            // gives 0xE9. The ++i also steps over that second byte, which would otherwise be
            // written again by the next round.
            if (c == 0xC3) // the only two-byte lead these fixtures use
                out += char(0x40 + static_cast<unsigned char>(utf8[++i]));
            else
                out += char(c);
        }
        return out;
    };
    // TRY lists the letters Hunspell puts in place of wrong ones when it looks for suggestions, so
    // ğ has to be there for dox to lead to doğ. It has no Latin-1 byte and its lead byte is not
    // C3, so encode could not convert it and the 8-bit sets go without it.
    dir.write(name + ".aff", "SET " + encoding + "\nTRY " + encode("eéainorstlcdhg") +
                                 (eightBit ? "" : "ğ") + "\n");
    // Hunspell expects the number of words on the first line of a .dic file.
    std::string dic = std::to_string(words.size()) + "\n";
    for (const auto& w : words)
        dic += encode(w) + "\n";
    dir.write(name + ".dic", dic);
}

// The unaccented cafe and naive are absent on purpose: an accent lost in conversion then shows up
// as a wrong verdict.
const std::vector<std::string> kWords = {"hello", "world", "café", "naïve", "dog"};

class SpellChecker : public ::testing::Test {
protected:
    TempDir tmp;

    // Opens a checker whose user word list lies in a cfg folder that does not exist unless the
    // test made it. The checks are EXPECT because ASSERT cannot be used in a function that returns
    // a value, so a null pointer can come back and each caller asserts on it before use.
    std::unique_ptr<platform::SpellChecker> open(const std::string& folder = "dict",
                                                 std::vector<std::string> languages = {"en_US"})
    {
        SpellSetup setup{tmp / folder, std::move(languages), tmp / "cfg" / "userwords.txt"};
        std::string error;
        auto checker = openSpellChecker(setup, error);
        EXPECT_TRUE(checker) << error;
        EXPECT_EQ(error, "");
        return checker;
    }
};

class SpellCheckerEncoding : public SpellChecker, public ::testing::WithParamInterface<const char*> {};

TEST_P(SpellCheckerEncoding, KnowsWordsSuggestsAndKeepsAccentsInCp437)
{
    writeDictionary(tmp, "dict/en_US", GetParam(), kWords);
    auto checker = open();
    ASSERT_TRUE(checker);

    EXPECT_TRUE(checker->isCorrect("hello"));
    // The CP437 byte 0x82 has to reach the dictionary as é in its own encoding, be that C3 A9 or
    // E9.
    EXPECT_TRUE(checker->isCorrect(kCafeCp437));
    EXPECT_TRUE(checker->isCorrect(kNaiveCp437));
    EXPECT_FALSE(checker->isCorrect("helo"));
    EXPECT_FALSE(checker->isCorrect("cafe"));
    EXPECT_TRUE(contains(checker->suggestions("helo"), "hello"));
    // The way back is tested as well: the suggestion must carry the byte 0x82, not the
    // dictionary's form of é.
    EXPECT_TRUE(contains(checker->suggestions("cafe"), kCafeCp437));
}

// ISO8859-15 differs from ISO8859-1 in eight positions, none of them é or ï, so the same bytes
// serve for both.
INSTANTIATE_TEST_SUITE_P(Table, SpellCheckerEncoding,
                         ::testing::Values("UTF-8", "ISO8859-1", "ISO8859-15"),
                         [](const auto& info) {
                             // Test names may hold just letters, digits and underscores, so the
                             // hyphen goes: ISO8859-1 becomes ISO88591. The three names stay
                             // distinct without it.
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST_F(SpellChecker, SuggestionsWithoutACp437FormAreLeftOut)
{
    // CP437 has no ğ, so doğ could not be shown or typed back in that character set.
    writeDictionary(tmp, "dict/en_US", "UTF-8", {"dog", "doğ"});
    // the dictionary itself offers both, so the filter is what drops one
    Hunspell raw((tmp / "dict/en_US.aff").c_str(), (tmp / "dict/en_US.dic").c_str());
    const auto rawSuggestions = raw.suggest("dox");
    ASSERT_TRUE(contains(rawSuggestions, "doğ"));
    ASSERT_TRUE(contains(rawSuggestions, "dog"));

    auto checker = open();
    ASSERT_TRUE(checker);
    EXPECT_EQ(checker->suggestions("dox"), std::vector<std::string>{"dog"});
}

TEST_F(SpellChecker, VeryLongWordIsWrongWithoutHarm)
{
    writeDictionary(tmp, "dict/en_US", "UTF-8", kWords);
    auto checker = open();
    ASSERT_TRUE(checker);
    const std::string word(300, 'x');
    EXPECT_FALSE(checker->isCorrect(word));
    // There is no expectation on the list; the call just has to return for a word of this length.
    checker->suggestions(word);
}

TEST_F(SpellChecker, AddedWordsAreStoredAsUtf8AndKnownAfterReopening)
{
    writeDictionary(tmp, "dict/en_US", "UTF-8", kWords);
    {
        // The block ends the first checker's life before the file is read and opened again, so the
        // second one can know the words from the file alone.
        auto checker = open();
        ASSERT_TRUE(checker);
        EXPECT_FALSE(checker->isCorrect("Tarvelo"));
        EXPECT_TRUE(checker->addToUserWords("Tarvelo"));
        // In CP437 this is Été: 0x90 is É and 0x82 is é. In the file they become C3 89 and C3 A9.
        EXPECT_TRUE(checker->addToUserWords("\x90t\x82"));
        EXPECT_TRUE(checker->isCorrect("Tarvelo"));
    }
    EXPECT_EQ(tmp.read("cfg/userwords.txt"), "Tarvelo\n\xC3\x89t\xC3\xA9\n");
    auto reopened = open();
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->isCorrect("Tarvelo"));
    EXPECT_TRUE(reopened->isCorrect("\x90t\x82"));
}

TEST_F(SpellChecker, AddingKeepsAHandEditedListWhole)
{
    writeDictionary(tmp, "dict/en_US", "UTF-8", kWords);
    // Two traps in one file: the carriage return must not become part of the word first, and the
    // missing line end after second must be supplied before adding, or the file would end in
    // secondthird. The bytes already there stay as they are, CR included.
    tmp.write("cfg/userwords.txt", "first\r\nsecond");
    auto checker = open();
    ASSERT_TRUE(checker);
    EXPECT_TRUE(checker->isCorrect("first"));
    EXPECT_TRUE(checker->isCorrect("second"));
    EXPECT_TRUE(checker->addToUserWords("third"));
    EXPECT_EQ(tmp.read("cfg/userwords.txt"), "first\r\nsecond\nthird\n");
}

TEST_F(SpellChecker, AWordThatCannotBeStoredIsStillKnownForNow)
{
    writeDictionary(tmp, "dict/en_US", "UTF-8", kWords);
    // A plain file in the folder's place makes storing fail even for root, whom permission bits
    // would not stop.
    tmp.write("blocker", "a file where the folder should be");
    SpellSetup setup{tmp / "dict", {"en_US"}, tmp / "blocker" / "userwords.txt"};
    std::string error;
    auto checker = openSpellChecker(setup, error);
    ASSERT_TRUE(checker) << error;
    EXPECT_FALSE(checker->addToUserWords("Tarvelo"));
    // A false result from addToUserWords speaks of the file; the running checker has taken the
    // word all the same.
    EXPECT_TRUE(checker->isCorrect("Tarvelo"));
}

// Each dictionary of a case holds one word built from its own name, such as wordde_AT, so the word
// that is known tells which dictionary was opened.
struct LanguageCase {
    const char* name;
    std::vector<std::string> dictionaries;
    const char* lang;
    const char* knownWord; // only the expected dictionary has it
};

class SpellCheckerLanguage : public SpellChecker, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(SpellCheckerLanguage, TakesTheUsersLanguageElseEnglish)
{
    const LanguageCase& c = GetParam();
    for (const auto& name : c.dictionaries)
        writeDictionary(tmp, "dict/" + name, "UTF-8", {"word" + name});
    // LC_ALL and LC_MESSAGES outrank LANG, so values from the developer's own session would decide
    // the test if they stayed set. The three guards must live until userLanguages has run.
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv messages("LC_MESSAGES", std::nullopt);
    ScopedEnv lang("LANG", std::string(c.lang));
    auto checker = open("dict", userLanguages());
    ASSERT_TRUE(checker);
    EXPECT_TRUE(checker->isCorrect(std::string("word") + c.knownWord));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpellCheckerLanguage,
    ::testing::Values(LanguageCase{"OnlyEnglishPresent", {"en_US"}, "de_DE.UTF-8", "en_US"},
                      LanguageCase{"UsersLanguagePresent", {"de_DE", "en_US"}, "de_DE.UTF-8", "de_DE"},
                      LanguageCase{"AnotherCountryOfTheLanguage", {"de_AT", "en_US"}, "de_DE.UTF-8", "de_AT"},
                      LanguageCase{"CLocaleMeansEnglish", {"de_DE", "en_GB"}, "C", "en_GB"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
    const char* name;
    std::vector<std::string> available;
    std::vector<std::string> languages;
    const char* chosen;
};

class SpellDictionaryChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SpellDictionaryChoice, Chooses)
{
    EXPECT_EQ(chooseDictionary(GetParam().available, GetParam().languages), GetParam().chosen);
}

// The rows go from the best fit to the last resort. Case is ignored in the match, but the name
// comes back as it was listed (DE_de). Among equal fits the alphabetically first wins, not the
// first listed: de_DE with de_CH and de_AT gives de_AT. A bare de still prefers de_DE, though
// de_AT sorts before it.
INSTANTIATE_TEST_SUITE_P(
    Table, SpellDictionaryChoice,
    ::testing::Values(
        ChoiceCase{"Exact", {"en_US", "de_DE", "de_AT"}, {"de_AT"}, "de_AT"},
        ChoiceCase{"ExactIgnoresCase", {"en_US", "DE_de"}, {"de_DE"}, "DE_de"},
        ChoiceCase{"SameLanguageOtherCountry", {"en_US", "de_CH", "de_AT"}, {"de_DE"}, "de_AT"},
        ChoiceCase{"LanguageAloneTakesItsHomeCountry", {"de_AT", "de_CH", "de_DE"}, {"de"}, "de_DE"},
        ChoiceCase{"NamedVariant", {"en_US", "de_DE_frami"}, {"de_DE"}, "de_DE_frami"},
        ChoiceCase{"EnglishWhenNoneFits", {"fr_FR", "en_GB", "en_US"}, {"de_DE"}, "en_US"},
        ChoiceCase{"AnyEnglishWhenNoUs", {"fr_FR", "en_GB"}, {"de_DE"}, "en_GB"},
        ChoiceCase{"NoLanguageMeansEnglish", {"de_DE", "en_US"}, {}, "en_US"},
        ChoiceCase{"AnyDictionaryAtLast", {"nl_NL", "fr_FR"}, {"de_DE"}, "fr_FR"},
        ChoiceCase{"NoneAtAll", {}, {"de_DE"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An unset variable is nullopt and one set to nothing is an empty string; the table needs both,
// since either must let the next variable decide.
struct EnvCase {
    const char* name;
    std::optional<std::string> lcAll, lcMessages, lang;
    std::vector<std::string> languages;
};

class SpellUserLanguages : public ::testing::TestWithParam<EnvCase> {};

TEST_P(SpellUserLanguages, FirstVariableSetIsTheLocaleInForce)
{
    const EnvCase& c = GetParam();
    ScopedEnv all("LC_ALL", c.lcAll);
    ScopedEnv messages("LC_MESSAGES", c.lcMessages);
    ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(userLanguages(), c.languages);
}

// The encoding after a dot and the modifier after @ are cut off: fr_FR@euro gives fr_FR. C.UTF-8
// in LC_ALL ends the search with no language at all; falling through to LANG would wrongly give
// de_DE.
INSTANTIATE_TEST_SUITE_P(
    Table, SpellUserLanguages,
    ::testing::Values(EnvCase{"LangAlone", std::nullopt, std::nullopt, "de_DE.UTF-8", {"de_DE"}},
                      EnvCase{"EmptyValuesDoNotCount", "", "", "pt_BR", {"pt_BR"}},
                      EnvCase{"LcAllFirst", "fr_FR@euro", "nl_NL", "de_DE", {"fr_FR"}},
                      EnvCase{"LcMessagesBeforeLang", std::nullopt, "nl_NL.ISO-8859-1", "de_DE", {"nl_NL"}},
                      EnvCase{"CLocaleOverridesLang", "C.UTF-8", std::nullopt, "de_DE", {}},
                      EnvCase{"NothingSet", std::nullopt, std::nullopt, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpellChecker, AFolderWithoutADictionaryIsAnErrorNamingIt)
{
    // An .aff file without its .dic does not count as a dictionary, so this folder must give the
    // same error as one that does not exist.
    tmp.write("only-aff/en_US.aff", "SET UTF-8\n");
    tmp.write("only-aff/readme.txt", "no word list here");
    for (const char* folder : {"missing", "only-aff"}) {
        SpellSetup setup{tmp / folder, {"en_US"}, {}};
        std::string error;
        EXPECT_EQ(openSpellChecker(setup, error), nullptr);
        EXPECT_EQ(error, std::string(kNoDictionaryText) + (tmp / folder).string());
    }
}

TEST_F(SpellChecker, AnEncodingTheSystemCannotConvertIsAnError)
{
    tmp.write("dict/en_US.aff", "SET NO-SUCH-CHARSET\n");
    // The word list is well formed, which leaves the character set as the one reason for opening
    // to fail.
    tmp.write("dict/en_US.dic", "1\nhello\n");
    SpellSetup setup{tmp / "dict", {"en_US"}, {}};
    std::string error;
    EXPECT_EQ(openSpellChecker(setup, error), nullptr);
    EXPECT_NE(error.find(kUnknownEncodingText), std::string::npos) << error;
}

TEST(SystemSpellChecker, EmptyFolderMeansTheSystemDictionaries)
{
    if (!fs::exists(fs::path(kSystemDictionaryFolder) / "en_US.aff"))
        GTEST_SKIP() << "no system en_US dictionary";
    std::string error;
    // The empty first member is the folder and the empty last one the user's word list.
    auto checker = openSpellChecker(SpellSetup{{}, {"en_US"}, {}}, error);
    ASSERT_TRUE(checker) << error;
    EXPECT_TRUE(checker->isCorrect("spelling"));
    EXPECT_FALSE(checker->isCorrect("speling"));
}

} // namespace
} // namespace tarvelo::platform
