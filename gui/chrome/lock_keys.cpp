#include "chrome/lock_keys.h"

#include <QGuiApplication>

#ifdef TARVELO_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace tarvelo::gui {

LockKeys lockKeyState()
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

} // namespace tarvelo::gui
