#pragma once
// Code page 437 <-> Unicode. Packet text stays CP437 bytes in the engine; the
// gui converts at the screen and at the edit box.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::platform {

// The glyph a DOS screen shows for the byte: 0x00-0x1F and 0x7F are the
// graphic characters (smileys, arrows, house), 0x80-0xFF the accents, line
// drawing and blocks.
char32_t cp437Glyph(unsigned char byte);

// Text conversion: control bytes 0x00-0x1F and 0x7F stay as themselves (line
// ends and tabs keep their meaning); everything else as cp437Glyph.
char32_t cp437ToUnicode(unsigned char byte);
std::string cp437ToUtf8(std::string_view cp437);

// UTF-8 -> CP437; a character with no CP437 form (or a malformed sequence)
// becomes '?'. Accepts both the control and the glyph forms of 0x01-0x1F.
std::string utf8ToCp437(std::string_view utf8);
// One character; '?' when it has no CP437 form.
unsigned char unicodeToCp437(char32_t ch);

// Text the user typed or pasted, UTF-8 -> CP437. The usual typographic
// characters take their plain forms (curly quotes, dashes, ellipsis,
// no-break space); any other character without a CP437 form is reported,
// never turned into '?' silently.
struct UnmappableChar {
    char32_t ch = 0;
    std::size_t line = 0; // 1-based
};
struct TypedText {
    std::string cp437;
    std::optional<UnmappableChar> unmappable; // the first one
};
TypedText typedTextToCp437(std::string_view utf8);
// "U+1F600" and the character itself, for messages.
std::string describeChar(char32_t ch);

// Text that came as UTF-8 (a board's messages): the typographic characters
// take their plain forms as in typed text, any other character without a
// CP437 form (or a malformed byte) becomes '?'. Nothing is dropped.
std::string utf8TextToCp437(std::string_view utf8);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// User text files and settings texts: UTF-8 when valid, else already CP437.
std::string userTextToCp437(std::string_view bytes);

} // namespace tarvelo::platform
