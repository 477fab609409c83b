#pragma once
// What every Write Window is given by the application. A function left
// empty is described where it is used.

#include <QFont>

#include <functional>

class QPrinter;
class QWidget;

namespace tarvelo::platform {
class Prompter;
}
namespace tarvelo::replies {
class CBWRepDoc;
class NetmailAsker;
}
namespace tarvelo::settings {
class Store;
}

namespace tarvelo::gui {

struct WriteServices {
    settings::Store& settings;
    platform::Prompter& prompter;

    // The Insert key changed the program's overtype flag (the OVR pane).
    std::function<void(bool)> overtypeChanged{};
    // The printer Print Setup set up, and File / Printer Font's font; empty:
    // the views' own printer and the reply font.
    std::function<QPrinter*()> printer{};
    std::function<QFont()> printerFont{};
    // File Requests and Offline Configuration of the reply's packet; empty:
    // the commands are disabled.
    std::function<void(replies::CBWRepDoc&, QWidget*)> requestFiles{};
    std::function<void(replies::CBWRepDoc&, QWidget*)> offlineConfig{};
};

} // namespace tarvelo::gui
