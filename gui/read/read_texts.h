#pragma once
// Texts the reading dialogs show, beside those of the reading engine.

#include <QString>

namespace tarvelo::gui::read_text {

// The Messages dialog's caption: the prefix, then the list's name.
inline const QString MessagesIn = QStringLiteral("Messages in ");
inline const QString Personals = QStringLiteral("Personals");
inline const QString Replies = QStringLiteral("Replies");

inline const QString TextFilesFilter = QStringLiteral("Text Files (*.txt);;All Files (*)");

} // namespace tarvelo::gui::read_text
