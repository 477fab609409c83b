/*
 * Turns key codes and modifier flags into the text of a binding and back, and stores the bindings.
 * keyText() puts the modifier prefix before the key name; flagsOfKeyText() and keyNameOfText()
 * take such a text apart, and keyCodeOfName() turns the name into a code. The "+" after each
 * modifier is what separates the parts, so it also shows whether a key has been added yet.
 * Settings receive the numbers, not the texts.
 */
#include "app/key_texts.h"

#include <algorithm>
#include <array>
#include <utility>

#include "settings/keys.h"

namespace tarvelo::app {

namespace {

// Read in both directions, and the names are compared exactly, including case and spaces.
constexpr std::array<std::pair<int, std::string_view>, 10> kNamedKeys{{
    {27, "Escape"},
    {32, "Space"},
    {33, "PG UP"},
    {34, "PG DN"},
    {35, "End"},
    {36, "Home"},
    {37, "Left Arrow"},
    {38, "Up Arrow"},
    {39, "Right Arrow"},
    {40, "Down Arrow"},
}};

constexpr std::string_view kCtrl = "<Ctrl>";
constexpr std::string_view kShift = "<Shift>";
constexpr std::string_view kAlt = "<Alt>";

} // namespace

std::string keyName(int keyCode)
{
    for (const auto& [code, name] : kNamedKeys)
        if (code == keyCode)
            return std::string(name);
    // In this range the code is the character itself: 65 gives "A" and 48 gives "0".
    if (keyCode >= 48 && keyCode <= 95)
        return std::string(1, static_cast<char>(keyCode));
    // 112 is F1 and 123 is F12, hence the 111.
    if (keyCode >= 112 && keyCode <= 123)
        return "F" + std::to_string(keyCode - 111);
    return {};
}

int keyCodeOfName(std::string_view name)
{
    for (const auto& [code, known] : kNamedKeys)
        if (known == name)
            return code;
    // Tries the function keys by building each name, so "F5" gives 116. A lone "F" matches none of
    // them and falls to the single-character case as 70.
    for (int code = 112; code <= 123; ++code)
        if (keyName(code) == name)
            return code;
    if (name.size() == 1)
        return static_cast<unsigned char>(name[0]);
    return 0;
}

std::string keyTextPrefix(int flags)
{
    std::string text;
    // Each modifier brings its own "+", so a prefix with no key after it ends in "+", which
    // keyTextHasKey() reports as having no key.
    if (flags & modifier::kCtrl)
        text.append(kCtrl).append("+");
    if (flags & modifier::kShift)
        text.append(kShift).append("+");
    if (flags & modifier::kAlt)
        text.append(kAlt).append("+");
    return text;
}

std::string keyText(int keyCode, int flags)
{
    return keyTextPrefix(flags) + keyName(keyCode);
}

int flagsOfKeyText(std::string_view text)
{
    int flags = 0;
    // The markers include their angle brackets, so the key name "Space" or a letter cannot be
    // taken for a modifier.
    if (text.find(kCtrl) != std::string_view::npos)
        flags |= modifier::kCtrl;
    if (text.find(kShift) != std::string_view::npos)
        flags |= modifier::kShift;
    if (text.find(kAlt) != std::string_view::npos)
        flags |= modifier::kAlt;
    return flags;
}

std::string keyNameOfText(std::string_view text)
{
    // "<Ctrl>+<Shift>+F5" gives "F5", and "<Ctrl>+" gives an empty name.
    const auto plus = text.rfind('+');
    return std::string(plus == std::string_view::npos ? text : text.substr(plus + 1));
}

bool keyTextHasKey(std::string_view text)
{
    return !text.empty() && text.back() != '+';
}

void saveUserKeys(settings::Store& store, std::span<const UserKey> keys)
{
    const std::size_t count = std::min(keys.size(), std::size_t(kMaxUserKeys));
    for (std::size_t i = 0; i < count; ++i) {
        const UserKey& key = keys[i];
        // Key code 116 with flags 0 and command 50000 is stored as "116,0,50000".
        store.writeString(settings::section::UserAccelTable, settings::accelKey(static_cast<int>(i)),
                          std::to_string(key.keyCode) + "," + std::to_string(key.flags) + ","
                              + std::to_string(key.command));
    }
    // Holds the limited count, so bindings that were not written are not counted.
    store.set(settings::key::NumKeys, static_cast<int>(count));
}

} // namespace tarvelo::app
