/*
 * Reads the user's key table from the settings and looks up key presses in it. loadUserKeys parses
 * each "key,flags,command" value into a fixed position, and matchUserKey searches the result,
 * where 0 stands for no command throughout.
 */
#include "app/user_keys.h"

#include <algorithm>
#include <string>

#include "settings/keys.h"

namespace tarvelo::app {

std::vector<UserKey> loadUserKeys(const settings::Store& store)
{
    const int count = std::clamp(store.get(settings::key::NumKeys), 0, kMaxUserKeys);
    std::vector<UserKey> table(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string value =
            store.readString(settings::section::UserAccelTable, settings::accelKey(i));
        // The entry stays zero rather than being dropped, so that table positions keep matching
        // the numbers in the settings.
        if (value.empty())
            continue;
        const auto first = value.find(',');
        // In "65,2,300" the commas are at 2 and 4, giving key 65, flags 2 and command 300. With
        // "65" alone both positions are npos, so the command stays 0 and the entry never matches.
        const auto second = first == std::string::npos ? first : value.find(',', first + 1);
        UserKey& key = table[static_cast<std::size_t>(i)];
        key.keyCode = static_cast<std::uint8_t>(settings::parseLeadingInt(value));
        if (first != std::string::npos)
            key.flags = static_cast<std::uint8_t>(settings::parseLeadingInt(value.substr(first + 1)));
        if (second != std::string::npos)
            key.command = static_cast<std::uint16_t>(settings::parseLeadingInt(value.substr(second + 1)));
    }
    return table;
}

int matchUserKey(const std::vector<UserKey>& table, int keyCode, int flags, bool inWriteWindow)
{
    if (keyCode <= 26)
        return 0;
    if (inWriteWindow && flags == 0 && keyCode >= 27 && keyCode <= 111)
        return 0;
    // Flags must be equal, not merely contained: a binding for Ctrl does not fire on Ctrl+Shift.
    // The first match wins, and entries with command 0 are passed over.
    for (const auto& key : table)
        if (key.keyCode == keyCode && key.flags == flags && key.command != 0)
            return key.command;
    return 0;
}

} // namespace tarvelo::app
