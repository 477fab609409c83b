#pragma once
// The file Message Export adds messages to: chosen in a save-file dialog
// that starts in `ExportMsgPath`, written at its end.

#include <QString>

#include <string>
#include <string_view>

class QWidget;

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::gui {

struct ReadServices;

// The chosen path; empty when the user cancelled. The name offered is the
// area number and ".TXT".
QString chooseExportFile(QWidget* owner, ReadServices& services, const bluewave::CTarveloDoc& doc);

// Adds the CP437 blocks to the end of file (made when missing). A file that
// cannot be written is named in a message; false then.
bool appendExport(ReadServices& services, const QString& file, std::string_view blocks);

// Messages / Export (F9): the message the window shows.
void exportShownMessage(QWidget* owner, ReadServices& services, const bluewave::CTarveloDoc& doc);

} // namespace tarvelo::gui
