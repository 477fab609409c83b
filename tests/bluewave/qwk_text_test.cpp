// A QWK message text as shown: padding, QWKE lines, UTF-8, line ends.

#include "bluewave/qwk_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::bluewave {
namespace {

// The separator is the single byte 0xE3. It is joined with + because a hex escape inside a literal
// runs on: "\xE3Bring" would read the B as another hex digit.
const std::string e = "\xE3";

TEST(QwkText, PaddingGoesAndLineSeparatorsBecomeCr)
{
    struct Case {
        const char* name;
        std::string raw;
        std::string shown;
    };
    for (const Case& c : {
             // Padding is what trails the last separator. The zero between a and b comes before it
             // and stays; that literal needs its explicit length or it would end at the zero.
             Case{"blank padding", "Hello" + e + "World" + e + "    ", "Hello\rWorld\r"},
             Case{"zero bytes pad the last block", "Bye" + e + std::string(5, '\0') + "  " + std::string(3, '\0'),
                  "Bye\r"},
             Case{"empty lines kept", "Hi" + e + e + "   ", "Hi\r\r"},
             Case{"only padding", "     ", ""},
             Case{"a zero byte inside the text stays", std::string("a\0b", 3) + e, std::string("a\0b\r", 4)},
         }) {
        EXPECT_EQ(qwkMessageText(c.raw, false, {}), c.shown) << c.name;
    }
}

TEST(QwkText, QwkeLinesThatCarryTheHeaderOnAreTakenOff)
{
    // The fields are from, to and subject, cut to 25 characters as in a QWK header. A QWKE line
    // carries its field on when its value begins with the cut text: "Bartholomew Longname-Smythe"
    // goes on from "Bartholomew Longname-Smyt", and letter case does not count.
    const QwkHeaderFields cut{"Bartholomew Longname-Smyt", "All", "Re: Lobster bake Saturday"};
    struct Case {
        const char* name;
        std::string raw;
        QwkHeaderFields fields;
        std::string shown;
    };
    for (const Case& c : {
             Case{"subject and from, with the empty line after them",
                  "Subject: Re: Lobster bake Saturday at the harbour" + e +
                      "From: Bartholomew Longname-Smythe" + e + e + "Bring plates." + e,
                  cut, "Bring plates.\r"},
             Case{"without the empty line", "Subject: RE: LOBSTER BAKE SATURDAY night" + e + "Text" + e, cut,
                  "Text\r"},
             Case{"a line that does not carry its field on is text",
                  "To: everybody who reads this" + e + "Hello" + e, cut,
                  "To: everybody who reads this\rHello\r"},
             Case{"one disagreeing line keeps the block",
                  "Subject: Re: Lobster bake Saturday again" + e + "From: Somebody Else" + e + "Hi" + e, cut,
                  "Subject: Re: Lobster bake Saturday again\rFrom: Somebody Else\rHi\r"},
             Case{"the long field the conversion kept", "To: Everybody on the whole network" + e + "Hi" + e,
                  QwkHeaderFields{"", "Everybody on the whole ne", ""}, "Hi\r"},
         }) {
        EXPECT_EQ(qwkMessageText(c.raw, false, c.fields), c.shown) << c.name;
    }
}

TEST(QwkText, Utf8TextBecomesCp437)
{
    // "ñ" and "é" have CP437 forms, "€" and an emoji do not; the curly quote
    // takes its plain form; 0xE3 80 80 (U+3000) is a character, a lone 0xE3 a line end
    const std::string raw = "Se\xC3\xB1or caf\xC3\xA9 \xE2\x82\xAC" "5 \xF0\x9F\x98\x80 \xE2\x80\x9Cok\xE2\x80\x9D" + e +
                            "x\xE3\x80\x80y" + e + "\xFF" + e;
    // The four-byte emoji gives one question mark, not four, and so do U+3000 and the stray 0xFF.
    // Conversion must look at the bytes after 0xE3 before it takes one for a line end.
    EXPECT_EQ(qwkMessageText(raw, true, {}), "Se\xA4or caf\x82 ?5 ? \"ok\"\rx?y\r?\r");
    // the same bytes not marked UTF-8 stay as they are
    EXPECT_EQ(qwkMessageText("caf\xC3\xA9", false, {}), "caf\xC3\xA9");
}

TEST(QwkText, Utf8QwkeLinesAreComparedAsCp437)
{
    // The é is the single byte 0x82 here but C3 A9 in the raw line, so a comparison made before
    // the conversion would fail at the fourth character and leave the Subject line in the text.
    const QwkHeaderFields fields{"", "", "Caf\x82 de la Sierra Nevada y"};
    const std::string raw = "Subject: Caf\xC3\xA9 de la Sierra Nevada y la costa" + e + "Hola" + e;
    EXPECT_EQ(qwkMessageText(raw, true, fields), "Hola\r");
}

TEST(QwkText, WhenALongValueTakesThePlaceOfAField)
{
    EXPECT_TRUE(replacesField("Re: Lobster bake Saturday", "Re: Lobster bake Saturday at noon"));
    EXPECT_TRUE(replacesField("Re: Lobster", "Re: lobster"));      // differs only in its cut (and case)
    EXPECT_TRUE(replacesField("Se?or", "Se\xC3\xB1or Garc\xC3\xAD" "a")); // longer
    EXPECT_FALSE(replacesField("Re: Lobster bake", "Lobster"));    // shorter and another text
    // An empty value is formally a beginning of any text, yet it must not wipe out a field that is
    // filled.
    EXPECT_FALSE(replacesField("All", ""));
}

} // namespace
} // namespace tarvelo::bluewave
