#pragma once
// How a user key binding reads in the Accelerator Keys dialog ("<Ctrl>+F5"),
// the names of the keys both ways, and writing the bindings back.

#include <span>
#include <string>
#include <string_view>

#include "app/user_keys.h"
#include "settings/settings.h"

namespace tarvelo::app {

// "Escape", "PG UP", "F1" ... or the character for codes 48 to 95; empty
// for any other code.
std::string keyName(int keyCode);
// The names above give their codes, any other single character its own
// code, anything else 0.
int keyCodeOfName(std::string_view name);

// "<Ctrl>+", "<Shift>+", "<Alt>+" in that order, then the key name.
std::string keyText(int keyCode, int flags);
std::string keyTextPrefix(int flags);
// Flags from the markers present anywhere in the text.
int flagsOfKeyText(std::string_view text);
// What follows the last "+", the whole text without one.
std::string keyNameOfText(std::string_view text);
// A text that names no key (empty, or ending in "+") cannot be bound.
bool keyTextHasKey(std::string_view text);

// `NumKeys` and `Key0`... in table order ("%d,%d,%u"); at most 64 are kept.
// Entries from earlier saves past the new count stay, unread.
void saveUserKeys(settings::Store& store, std::span<const UserKey> keys);

} // namespace tarvelo::app
