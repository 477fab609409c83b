#pragma once
// Spell checking over Hunspell. Words go in and suggestions come out as CP437;
// the dictionary's own encoding stays inside.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::platform {

class SpellChecker {
public:
    virtual ~SpellChecker() = default;
    virtual bool isCorrect(std::string_view word) = 0;
    // Suggestions with no CP437 form are left out.
    virtual std::vector<std::string> suggestions(std::string_view word) = 0;
    // Known from now on and kept for later runs; false when it could not be
    // stored (the word is still known until the checker is closed).
    virtual bool addToUserWords(std::string_view word) = 0;
};

// Where Debian and most other systems keep Hunspell dictionaries.
inline constexpr std::string_view kSystemDictionaryFolder = "/usr/share/hunspell";
// The user's own words, one a line in UTF-8, kept beside the settings file.
inline constexpr std::string_view kUserWordsFileName = "userwords.txt";

// Shown to the user, followed by the folder.
inline constexpr std::string_view kNoDictionaryText = "No spelling dictionary was found in ";
// Shown to the user, followed by the dictionary's file and its encoding.
inline constexpr std::string_view kUnknownEncodingText = "Unknown character set in the dictionary ";

struct SpellSetup {
    std::filesystem::path dictionaryFolder; // empty = kSystemDictionaryFolder
    std::vector<std::string> languages;     // preferred first: "de_DE", "de"
    std::filesystem::path userWordsFile;
};

// The user's languages from LC_ALL, LC_MESSAGES and LANG, in that order:
// "de_DE.UTF-8@euro" gives "de_DE". C and POSIX name no language.
std::vector<std::string> userLanguages();

// The base name (without .aff) of the dictionary to use from those in the
// folder: each language exactly, then another of its country forms, then
// en_US, another English, and at last any. Empty when there is none.
std::string chooseDictionary(const std::vector<std::string>& available,
                             const std::vector<std::string>& languages);

// nullptr with a message for the user in error when no dictionary can be used.
std::unique_ptr<SpellChecker> openSpellChecker(const SpellSetup& setup, std::string& error);

} // namespace tarvelo::platform
