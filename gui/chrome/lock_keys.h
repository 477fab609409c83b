#pragma once
// The keyboard's lock lights, for the CAP, NUM and SCRL panes.

namespace tarvelo::gui {

struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// All off where the platform cannot tell (offscreen, Wayland).
LockKeys lockKeyState();

} // namespace tarvelo::gui
