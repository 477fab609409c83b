#pragma once
// The keyboard's lock lights, for the CAP, NUM and SCRL panes.

namespace tarvelo::gui {

struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// Caps and Num from the keyboard's lights (off where the platform cannot
// tell: offscreen, Wayland). Scroll Lock's light is not tied to its key in
// the usual X key maps, so after the first press in this program Scroll
// Lock is the program's own toggle, starting from the light.
LockKeys lockKeyState();

// Called once for every Scroll Lock key press the program receives.
void noteScrollLockPress();

} // namespace tarvelo::gui
