#pragma once
// A QWK message text as the reader shows, quotes and exports it, and the
// rule by which a long header value (HEADERS.DAT, a QWKE line) takes the
// place of the 25-character field of the message header.

#include <string>
#include <string_view>

#include "bluewave/qwke_lines.h"

namespace tarvelo::bluewave {

inline constexpr std::size_t kQwkFieldLength = 25;

struct QwkHeaderFields {
    std::string_view from;
    std::string_view to;
    std::string_view subject;
};

// The value carries the field on: it begins with the field's text (ASCII
// case ignored), as a long value begins with what a fixed-length header
// kept of it.
bool continuesField(std::string_view field, std::string_view value);

// An extended header's value replaces the field when it is longer or
// differs from it only in its cut.
bool replacesField(std::string_view field, std::string_view value);

// The QWKE lines at the top of a raw text when every one of them carries
// on its header field (a message that merely begins with "To: someone" keeps
// its line), together with the one empty line that may follow them; length
// 0 when there are none. Values of a UTF-8 text are compared as CP437.
QwkeLines agreeingQwkeLines(std::string_view raw, bool utf8, const QwkHeaderFields& fields);

// UTF-8 bytes with 0xE3 line separators as CP437 with CR line ends: an
// 0xE3 that begins a well-formed character is that character.
std::string qwkUtf8ToCp437(std::string_view raw);

// The text: blanks and zero bytes that pad the last block cut, agreeing
// QWKE lines taken off, a UTF-8 text made CP437, line ends CR.
std::string qwkMessageText(std::string_view raw, bool utf8, const QwkHeaderFields& fields);

} // namespace tarvelo::bluewave
