#pragma once
// Texts the reply-side dialogs show, beside those of the engine.

#include <QString>

namespace tarvelo::gui::upload_text {

inline const QString DeleteSelectedMessages = QStringLiteral("Delete Selected Messages ?");
inline const QString NoFileSelected = QStringLiteral("No File Selected");
inline const QString TextFilesFilter = QStringLiteral("Text Files (*.txt);;All Files (*)");

} // namespace tarvelo::gui::upload_text
