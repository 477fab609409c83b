#pragma once
// Printing the message of a Read Window: page 1 starts with the four header
// lines, the text follows line by line with tabs expanded and no wrapping,
// and continuation pages start four lines down.

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "read/header_lines.h"

class QPaintDevice;
class QPrinter;
class QWidget;

namespace tarvelo::gui {

// The program's printer font made for the printer: its size scaled from the
// screen's resolution to the printer's. A face named "system" means the
// printer's own font: nullopt.
std::optional<QFont> printerFontFor(const QFont& programFont, const QPaintDevice& printer,
                                    int screenDpiX, int screenDpiY);

// The text's lines as printed: split at line feeds, carriage returns left out.
QStringList printedLines(std::string_view cp437Text);

// Lines that fit a page: (printable height ÷ line height) − 8.
int linesPerPage(int printableHeight, int lineHeight);

// File / Print: the print dialog for the whole message on printer (or on
// own, made on first use, when printer is null), then print under the wait
// cursor.
void printWithDialog(QWidget* parent, QPrinter* printer, std::unique_ptr<QPrinter>& own,
                     const std::function<bool(QPrinter&)>& print);

// Prints in one pass; false when the printer could not be started.
bool printMessage(QPrinter& printer, const std::optional<QFont>& font,
                  const std::vector<reading::HeaderItem>& header, std::string_view cp437Text);

} // namespace tarvelo::gui
