/*
 * Checks how fonts are stored as one settings section per font. The tests write INI text and read
 * it with readFont, or store a FontRecord with writeFont and read it back. Height decides whether
 * there is a font at all; the other keys may be missing.
 */
#include <string>

#include <gtest/gtest.h>

#include "settings/fonts.h"
#include "settings/keys.h"
#include "settings_fixture.h"

namespace tarvelo::settings::test {
namespace {

using FontTest = SettingsFileTest;

TEST_F(FontTest, NoHeightOrMinus255MeansNoFont)
{
    EXPECT_FALSE(readFont(store(), section::ReadFont));

    writeFile("[PrintFont]\nHeight=-255\nWidth=8\nFaceName=Courier\n");
    EXPECT_FALSE(readFont(store(), section::PrintFont));
}

TEST_F(FontTest, MissingKeysTakeDefaultsAndBytesTakeTheLowByte)
{
    writeFile("[ReplyFont]\nHeight=-16\nItalic=511\nCharSet=256\nPitch=garbage\n");
    const auto font = readFont(store(), section::ReplyFont);
    ASSERT_TRUE(font);

    FontRecord expected;
    expected.height = -16;
    // 511 is 0x1FF, whose low byte is 255; the 256 of CharSet leaves 0 in the same way. Text that
    // is no number reads as 0.
    expected.italic = 255;
    expected.charSet = 0;
    expected.pitchAndFamily = 0;
    EXPECT_EQ(*font, expected);
    // Spelled out because the comparison above would still pass if the defaults of FontRecord
    // changed.
    EXPECT_EQ(font->weight, 400);
    EXPECT_EQ(font->faceName, "TERMINAL");
}

TEST_F(FontTest, WholeRecordRoundTrips)
{
    const FontRecord font{-13, 7, 900, 450, 700, 1, 1, 1, 0, 3, 2, 2, 0x31, "DejaVu Sans Mono"};
    Store s = store();
    writeFont(s, section::ReadFont, font);

    const auto back = readFont(store(), section::ReadFont);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, font);
    // These names are the file format, odd spelling included. A renamed key would still survive
    // the round trip above, but fonts saved earlier would lose that value.
    for (const char* k : {"Height", "Width", "Escapmenu", "Orientation", "Weight", "Italic",
                          "Underline", "StrikeOut", "CharSet", "OutPrecision", "ClipPrecision",
                          "Quality", "Pitch", "FaceName"})
        EXPECT_TRUE(s.hasKey("ReadFont", k)) << k;
}

TEST_F(FontTest, FaceNameIsAtMost31Characters)
{
    writeFile("[ReadFont]\nHeight=12\nFaceName=" + std::string(40, 'F') + "\n");
    EXPECT_EQ(readFont(store(), section::ReadFont)->faceName, std::string(31, 'F'));

    FontRecord font;
    font.height = 12;
    font.faceName = std::string(40, 'G');
    Store s = store();
    writeFont(s, section::ReplyFont, font);
    // Reads the raw string, which shows that writeFont itself cuts the name and does not leave it
    // to readFont.
    EXPECT_EQ(s.readString("ReplyFont", "FaceName"), std::string(31, 'G'));
}

} // namespace
} // namespace tarvelo::settings::test
