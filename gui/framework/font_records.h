#pragma once
// Font records of the settings file as QFont, and back.

#include <QFont>

#include <optional>

#include "settings/fonts.h"

namespace tarvelo::gui {

// The fixed-pitch font that shows the DOS line-drawing characters.
QFont defaultFixedFont();
QFont toQFont(const std::optional<settings::FontRecord>& record);
settings::FontRecord toFontRecord(const QFont& font);

} // namespace tarvelo::gui
