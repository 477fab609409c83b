/*
 * Keeps the viewer's palette choice and window geometry in an INI file beside the program's
 * default settings file. The path is worked out once, in the constructor; each getter and setter
 * then opens the profile anew through it, so no values are cached here.
 */
#include "glyphos/glyphos_settings.h"

#include <string>

#include "platform/profile.h"

namespace glyphos::gui {
namespace {

constexpr const char* kSection = "Glyphos";
constexpr const char* kPaletteKey = "Palette";
constexpr const char* kWindowKey = "Window";
constexpr const char* kVgaValue = "VGA";
constexpr const char* kSystemValue = "System";

} // namespace

const viewer::Palette& paletteOf(PaletteChoice choice)
{
    return choice == PaletteChoice::System ? viewer::kSystemPalette : viewer::kVgaPalette;
}

GlyphosSettings::GlyphosSettings() : file_(file()) {}

std::filesystem::path GlyphosSettings::file()
{
    return tarvelo::platform::defaultSettingsFile().parent_path() / "GLYPHOS.INI";
}

PaletteChoice GlyphosSettings::palette() const
{
    // The comparison is exact: "System" selects the system palette, while a missing key, "system"
    // or any other text gives VGA.
    const auto value = tarvelo::platform::ProfileFile(file_).read(kSection, kPaletteKey);
    // Anything but the one other choice keeps the colours art was drawn for.
    return value && *value == kSystemValue ? PaletteChoice::System : PaletteChoice::Vga;
}

void GlyphosSettings::setPalette(PaletteChoice choice)
{
    tarvelo::platform::ProfileFile(file_).write(kSection, kPaletteKey,
                                                choice == PaletteChoice::System ? kSystemValue : kVgaValue);
}

QByteArray GlyphosSettings::windowGeometry() const
{
    const auto value = tarvelo::platform::ProfileFile(file_).read(kSection, kWindowKey);
    if (!value)
        return {};
    // A missing key and a stored empty geometry both come back as an empty array.
    return QByteArray::fromBase64(QByteArray::fromStdString(*value));
}

void GlyphosSettings::setWindowGeometry(const QByteArray& geometry)
{
    // Geometry is arbitrary binary data; Base64 turns it into plain characters that fit on one INI
    // line.
    tarvelo::platform::ProfileFile(file_).write(kSection, kWindowKey, geometry.toBase64().toStdString());
}

} // namespace glyphos::gui
