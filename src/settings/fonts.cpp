/*
 * Loads and stores one font description as a section of the settings file. Both directions go key
 * by key through the Store passed in and keep no state of their own. On reading, Height decides
 * whether there is a font at all, and the byte-sized fields are narrowed by readByte.
 */
#include "settings/fonts.h"

namespace tarvelo::settings {

namespace {

// The old record held these fields as bytes: the low byte of what is stored.
std::uint8_t readByte(const Store& store, std::string_view section, std::string_view key,
                      std::uint8_t def)
{
    // Wraps instead of clamping: a stored 256 comes back as 0, and -1 as 255.
    return static_cast<std::uint8_t>(store.readInt(section, key, def) & 0xFF);
}

} // namespace

std::optional<FontRecord> readFont(const Store& store, std::string_view section)
{
    FontRecord f;
    f.height = store.readInt(section, "Height", kNoFontStored);
    // One test covers an absent Height and a stored -255, as the default is the same number. A
    // Height that is present but empty reads as 0 and counts as a font.
    if (f.height == kNoFontStored)
        return std::nullopt;
    // An untouched record supplies the defaults, so a missing Weight gives 400.
    const FontRecord d;
    f.width = store.readInt(section, "Width", d.width);
    // Must match the spelling in writeFont, or stored values would be missed.
    f.escapement = store.readInt(section, "Escapmenu", d.escapement);
    f.orientation = store.readInt(section, "Orientation", d.orientation);
    f.weight = store.readInt(section, "Weight", d.weight);
    f.italic = readByte(store, section, "Italic", d.italic);
    f.underline = readByte(store, section, "Underline", d.underline);
    f.strikeOut = readByte(store, section, "StrikeOut", d.strikeOut);
    f.charSet = readByte(store, section, "CharSet", d.charSet);
    f.outPrecision = readByte(store, section, "OutPrecision", d.outPrecision);
    f.clipPrecision = readByte(store, section, "ClipPrecision", d.clipPrecision);
    f.quality = readByte(store, section, "Quality", d.quality);
    f.pitchAndFamily = readByte(store, section, "Pitch", d.pitchAndFamily);
    f.faceName = cutText(store.readString(section, "FaceName", d.faceName), kMaxFaceNameLength);
    return f;
}

void writeFont(Store& store, std::string_view section, const FontRecord& font)
{
    // A record still holding kNoFontStored here makes the next readFont return nullopt, whatever
    // the other keys say.
    store.writeInt(section, "Height", font.height);
    store.writeInt(section, "Width", font.width);
    // Spelled so in every settings file ever written.
    store.writeInt(section, "Escapmenu", font.escapement);
    store.writeInt(section, "Orientation", font.orientation);
    store.writeInt(section, "Weight", font.weight);
    store.writeInt(section, "Italic", font.italic);
    store.writeInt(section, "Underline", font.underline);
    store.writeInt(section, "StrikeOut", font.strikeOut);
    store.writeInt(section, "CharSet", font.charSet);
    store.writeInt(section, "OutPrecision", font.outPrecision);
    store.writeInt(section, "ClipPrecision", font.clipPrecision);
    store.writeInt(section, "Quality", font.quality);
    store.writeInt(section, "Pitch", font.pitchAndFamily);
    store.writeString(section, "FaceName", cutText(font.faceName, kMaxFaceNameLength));
}

} // namespace tarvelo::settings
