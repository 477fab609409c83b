#pragma once
// What Glyphos remembers between starts, in GLYPHOS.INI beside Tarvelo's
// settings file. Read at the moment of use, like every setting.

#include <QByteArray>

#include <filesystem>

#include "viewer/ansi_render.h"

namespace glyphos::gui {

enum class PaletteChoice { Vga, System };

const viewer::Palette& paletteOf(PaletteChoice choice);

class GlyphosSettings {
public:
    GlyphosSettings();

    PaletteChoice palette() const;
    void setPalette(PaletteChoice choice);

    // QWidget::saveGeometry's bytes; empty when never saved.
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& geometry);

    static std::filesystem::path file();

private:
    std::filesystem::path file_;
};

} // namespace glyphos::gui
