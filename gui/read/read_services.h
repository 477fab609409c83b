#pragma once
// What every Read Window is given by the application: the settings, the
// prompter, the navigator that moves the reading position, and the
// program-wide fonts and printer. A function left empty is described where
// it is used.

#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "reading/forward.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}
namespace tarvelo::platform {
class Prompter;
}
namespace tarvelo::reading {
class Navigator;
}
namespace tarvelo::settings {
class Store;
}

class QPrinter;
class QWidget;

namespace tarvelo::gui {

struct ReadServices {
    settings::Store& settings;
    platform::Prompter& prompter;
    reading::Navigator& navigator;

    // File / Printer Font's font; empty: the reading font of the window.
    std::function<QFont()> printerFont{};
    // The printer Print Setup set up; empty: one printer kept by the views.
    std::function<QPrinter*()> printer{};
    // View Font chose a font: the default for windows opened later.
    std::function<void(const QFont&)> readFontChanged{};
    // Areas / Rebuild Indices of a QWK packet; empty: the command is disabled.
    std::function<void(bluewave::CTarveloDoc&)> rebuildIndices{};
    // Message / Get Tagline on the message shown; empty: the command is disabled.
    std::function<void(bluewave::CTarveloDoc&)> getTagline{};
    // File / Request Files and BW Offline Config on the packet of a Read
    // Window (Blue Wave packets); empty: the command is disabled.
    std::function<void(bluewave::CTarveloDoc&, QWidget* owner)> requestFiles{};
    std::function<void(bluewave::CTarveloDoc&, QWidget* owner)> offlineConfig{};
    // Message / Forward: a Write Window for the forwarded message; empty:
    // the command is disabled.
    std::function<void(bluewave::CTarveloDoc&, const reading::ForwardedMessage&)> forwardMessage{};
    // The area to forward to, an index into areas; nullopt cancels. Empty:
    // the Forward To Area dialog.
    std::function<std::optional<std::size_t>(const std::vector<bluewave::InfArea>& areas,
                                             QWidget* owner)>
        chooseForwardArea{};
    // Scroll Lock's light; empty: the keyboard's own.
    std::function<bool()> scrollLock{};
    // The file an export is added to, offered start (a path) first; an
    // empty answer cancels. Empty: a save-file dialog.
    std::function<QString(QWidget* owner, const QString& start)> chooseExportFile{};
};

} // namespace tarvelo::gui
