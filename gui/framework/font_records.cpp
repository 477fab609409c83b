/*
 * Converts fonts between settings records and QFont, with the system's fixed font standing in for
 * an absent record.
 */
#include "framework/font_records.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace tarvelo::gui {

QFont defaultFixedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

QFont toQFont(const std::optional<settings::FontRecord>& record)
{
    if (!record)
        return defaultFixedFont();
    QFont font(QString::fromStdString(record->faceName));
    // A negative height is the character height in pixels, a positive one
    // the cell height; both are near enough to a pixel size.
    const int pixels = record->height < 0 ? -record->height : record->height;
    // A height of 0 keeps the default size, since setPixelSize needs a value above zero.
    if (pixels > 0)
        font.setPixelSize(pixels);
    // A weight of 0 keeps QFont's default.
    if (record->weight > 0)
        font.setWeight(QFont::Weight(qBound(1, record->weight, 1000)));
    font.setItalic(record->italic != 0);
    font.setUnderline(record->underline != 0);
    font.setStrikeOut(record->strikeOut != 0);
    // The low two bits are the pitch, 1 meaning fixed: of the values toFontRecord writes, 49 gives
    // 1 and 34 gives 2.
    if ((record->pitchAndFamily & 0x3) == 1)
        font.setStyleHint(QFont::TypeWriter);
    return font;
}

settings::FontRecord toFontRecord(const QFont& font)
{
    settings::FontRecord r;
    const QFontInfo info(font);
    // pixelSize() is -1 for a font sized in points, so the resolved size is used then; 12 pixels
    // are stored as -12.
    r.height = -(font.pixelSize() > 0 ? font.pixelSize() : info.pixelSize());
    r.weight = font.weight();
    r.italic = font.italic() ? 1 : 0;
    r.underline = font.underline() ? 1 : 0;
    r.strikeOut = font.strikeOut() ? 1 : 0;
    r.charSet = 0;
    r.pitchAndFamily = info.fixedPitch() ? 49 : 34;
    r.faceName = font.family().left(int(settings::kMaxFaceNameLength)).toStdString();
    return r;
}

} // namespace tarvelo::gui
