/*
 * Checks the conversions between CP437 bytes, Unicode and UTF-8. A byte has two Unicode readings:
 * a glyph form, where control codes are pictures, and a text form, where they stay controls; the
 * way back has to accept both. User text is taken as UTF-8 if valid and as CP437 otherwise, while
 * typed text also gets plain forms for typographic characters and a report of the first character
 * that has none.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace tarvelo::platform {
namespace {

struct GlyphCase {
    const char* name;
    unsigned char byte;
    char32_t glyph;
};

class Cp437Glyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Glyph, MapsToTheDosPicture)
{
    EXPECT_EQ(cp437Glyph(GetParam().byte), GetParam().glyph);
}

INSTANTIATE_TEST_SUITE_P(Table, Cp437Glyph, ::testing::Values(
    GlyphCase{"HorizontalLine", 0xC4, U'\u2500'},
    GlyphCase{"VerticalLine", 0xB3, U'\u2502'},
    GlyphCase{"DoubleCorner", 0xC9, U'\u2554'},
    GlyphCase{"MixedCross", 0xD8, U'\u256A'},
    GlyphCase{"FullBlock", 0xDB, U'\u2588'},
    GlyphCase{"LowerHalf", 0xDC, U'\u2584'},
    GlyphCase{"LeftHalf", 0xDD, U'\u258C'},
    GlyphCase{"UpperHalf", 0xDF, U'\u2580'},
    GlyphCase{"LightShade", 0xB0, U'\u2591'},
    GlyphCase{"MediumShade", 0xB1, U'\u2592'},
    GlyphCase{"DarkShade", 0xB2, U'\u2593'},
    GlyphCase{"Smiley", 0x01, U'\u263A'},
    GlyphCase{"Pilcrow", 0x14, U'\u00B6'},
    GlyphCase{"House", 0x7F, U'\u2302'},
    GlyphCase{"CCedilla", 0x80, U'\u00C7'},
    GlyphCase{"SharpS", 0xE1, U'\u00DF'},
    GlyphCase{"BulletOperator", 0xF9, U'\u2219'},
    GlyphCase{"NoBreakSpace", 0xFF, U'\u00A0'},
    GlyphCase{"PlainLetter", 'A', U'A'}),
    [](const auto& info) { return std::string(info.param.name); });

// 0x01 is a smiley in glyph form but stays U+0001 here; otherwise line ends and tabs would turn
// into pictures in converted text.
TEST(Cp437, TextFormKeepsControlBytes)
{
    EXPECT_EQ(cp437ToUnicode(0x01), U'\x01');
    EXPECT_EQ(cp437ToUnicode('\r'), U'\r');
    EXPECT_EQ(cp437ToUnicode(0x7F), U'\x7F');
    EXPECT_EQ(cp437ToUtf8("a\r\n\t\xC4"), "a\r\n\t\u2500");
}

// No two bytes may share a glyph: were 0xFF shown as an ordinary space, it would come back as
// 0x20.
TEST(Cp437, EveryByteRoundTripsInGlyphAndTextForm)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(unicodeToCp437(cp437Glyph(byte)), byte) << "glyph of " << b;
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(byte)), byte) << "text of " << b;
    }
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(utf8ToCp437(cp437ToUtf8(all)), all);
}

// One mark stands for a whole character, not for a byte: the euro sign takes three bytes in UTF-8
// and the emoji four.
TEST(Cp437, CharactersWithoutDosFormBecomeQuestionMarks)
{
    EXPECT_EQ(utf8ToCp437("5 \u20AC"), "5 ?");
    EXPECT_EQ(utf8ToCp437("\U0001F600"), "?");
    EXPECT_EQ(unicodeToCp437(U'\u0152'), '?');
    EXPECT_EQ(utf8ToCp437("caf\u00E9 \u2554\u2550\u2557"), "caf\x82 \xC9\xCD\xBB");
}

// Here each bad byte gets its own mark and decoding resumes after it, so the x behind the
// surrogate survives.
TEST(Cp437, MalformedUtf8BecomesQuestionMarks)
{
    EXPECT_EQ(utf8ToCp437("a\xC3"), "a?");           // truncated
    EXPECT_EQ(utf8ToCp437("\xC0\xAF"), "??");         // overlong '/'
    EXPECT_EQ(utf8ToCp437("\xED\xA0\x80x"), "???x");  // surrogate
}

TEST(Cp437, Utf8Validation)
{
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("plain \u2500 \U0001F600"));
    // 0x82 is a continuation byte with no lead byte before it.
    EXPECT_FALSE(isValidUtf8("\x82t\x82"));
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80")); // above U+10FFFF
}

TEST(Cp437, UserTextIsUtf8WhenValidElseAlreadyCp437)
{
    // The literals are split before the e because a hex escape takes in all hex digits that follow
    // it.
    EXPECT_EQ(userTextToCp437("Gr\u00FC\u00DFe \u2500"), "Gr\x81\xE1" "e \xC4");
    // 0x81 cannot start a UTF-8 character, so this text fails validation and passes through
    // unchanged.
    EXPECT_EQ(userTextToCp437("Gr\x81\xE1" "e \xC4"), "Gr\x81\xE1" "e \xC4");
    // The UTF-8 byte order mark is dropped, while the line end stays as it is.
    EXPECT_EQ(userTextToCp437("\xEF\xBB\xBFTagline\r\n"), "Tagline\r\n");
    EXPECT_EQ(userTextToCp437("plain ascii"), "plain ascii");
}


struct TypedCase {
    const char* name;
    const char* utf8;
    const char* cp437;
};

class TypedText : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedText, TypographicCharactersTakeTheirPlainForms)
{
    const auto typed = typedTextToCp437(GetParam().utf8);
    EXPECT_EQ(typed.cp437, GetParam().cp437);
    EXPECT_FALSE(typed.unmappable.has_value());
}

// The length can change both ways: an ellipsis grows to three bytes and a zero width space leaves
// none. The no-break space becomes an ordinary space here, although CP437 has 0xFF for it.
INSTANTIATE_TEST_SUITE_P(Table, TypedText, ::testing::Values(
    TypedCase{"CurlyQuotes", "\u201CHi\u201D, it\u2019s", "\"Hi\", it's"},
    TypedCase{"Dashes", "a\u2013b\u2014c", "a-b-c"},
    TypedCase{"Ellipsis", "wait\u2026", "wait..."},
    TypedCase{"NoBreakSpace", "10\u00A0km", "10 km"},
    TypedCase{"Accents", "caf\u00E9 \u00FCber", "caf\x82 \x81" "ber"},
    TypedCase{"LineDrawing", "\u2500\u2502", "\xC4\xB3"},
    TypedCase{"ZeroWidthSpaceVanishes", "a\u200Bb", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedTextUnmappable, TheFirstCharacterWithoutADosFormIsReportedWithItsLine)
{
    const auto typed = typedTextToCp437("one\ntwo \u20AC\nthree \U0001F600");
    ASSERT_TRUE(typed.unmappable.has_value());
    EXPECT_EQ(typed.unmappable->ch, U'\u20AC');
    EXPECT_EQ(typed.unmappable->line, 2u);
    EXPECT_EQ(describeChar(U'\u20AC'), "\"\u20AC\" (U+20AC)");
    // a real question mark is no fault
    EXPECT_FALSE(typedTextToCp437("why?").unmappable.has_value());
}

} // namespace
} // namespace tarvelo::platform
