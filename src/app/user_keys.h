#pragma once
// The user's own key bindings (`User Accel Table`): loaded at start-up and
// tried before the fixed accelerators on every key press.

#include <cstdint>
#include <vector>

#include "settings/settings.h"

namespace tarvelo::app {

namespace modifier {
inline constexpr int kCtrl = 1;
inline constexpr int kShift = 2;
inline constexpr int kAlt = 4;
} // namespace modifier

struct UserKey {
    std::uint8_t keyCode = 0; // the old platform's virtual-key code
    std::uint8_t flags = 0;
    std::uint16_t command = 0;
    bool operator==(const UserKey&) const = default;
};

inline constexpr int kMaxUserKeys = 64;

// One entry per position below `NumKeys` (at most 64); an empty or missing
// value leaves its entry zero.
std::vector<UserKey> loadUserKeys(const settings::Store& store);

// The command bound to a key press, or 0. In a Write Window plain typing,
// Escape and the navigation keys (codes 27 to 111 without a modifier) are
// the editor's.
int matchUserKey(const std::vector<UserKey>& table, int keyCode, int flags, bool inWriteWindow);

} // namespace tarvelo::app
