/*
 * Holds the messages about characters without a DOS form, whose numbered places are filled by
 * QString::arg(), and a file dialog filter.
 */
#pragma once
// Texts the Write Window shows, beside those of the reply engine.

#include <QString>

namespace tarvelo::gui::write_text {

inline QString unsavableCharacter(const QString& character, qsizetype line)
{
    // Each arg() fills the lowest number left, so the character must come before the line.
    return QStringLiteral("The reply cannot be saved: the character %1 in line %2 has no form in "
                          "the DOS character set that boards use.\r\nReplace or remove it, then save again.")
        .arg(character)
        .arg(line);
}

inline QString notAllowedCharacter(const QString& character)
{
    return QStringLiteral("The character %1 has no form in the DOS character set that boards use.")
        .arg(character);
}

// Two semicolons separate the entries of a Qt file filter.
inline const QString TextFilesFilter = QStringLiteral("Text Files (*.txt);;All Files (*)");

} // namespace tarvelo::gui::write_text
