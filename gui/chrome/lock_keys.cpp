/*
 * Reads the lock lights through XKB where the session runs on X11, and puts a process-wide toggle
 * in place of the Scroll Lock light once that key has been pressed.
 */
#include "chrome/lock_keys.h"

#include <QGuiApplication>

#ifdef TARVELO_HAVE_X11
#include <X11/XKBlib.h>
#endif

#include <optional>

namespace tarvelo::gui {

namespace {

std::optional<bool> scrollToggle;

LockKeys lights()
{
    LockKeys keys;
#ifdef TARVELO_HAVE_X11
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        unsigned int state = 0;
        if (Display* display = x11->display();
            display && XkbGetIndicatorState(display, XkbUseCoreKbd, &state) == Success) {
            keys.caps = state & 0x1;
            keys.num = state & 0x2;
            keys.scroll = state & 0x4;
        }
    }
#endif
    return keys;
}

} // namespace

LockKeys lockKeyState()
{
    LockKeys keys = lights();
    if (scrollToggle)
        keys.scroll = *scrollToggle;
    return keys;
}

void noteScrollLockPress()
{
    // The first press stores the opposite of the light, so a dark light gives true.
    scrollToggle = !scrollToggle.value_or(lights().scroll);
}

} // namespace tarvelo::gui
