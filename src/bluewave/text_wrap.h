#pragma once
// Preparing a message text for the edit view: line ends made CR LF, QWK
// line separators turned into line ends, long lines broken.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelo::bluewave {

// Longer texts are cut or dropped after a question; the edit view holds no more.
inline constexpr std::size_t kTextLimit = 30000;
// A line (counting the LF that starts it) longer than this is broken ...
inline constexpr std::size_t kLineLimit = 80;
// ... after the last break character among positions 0 to this one.
inline constexpr std::size_t kBreakWindowEnd = 75;
inline constexpr std::string_view kBreakCharacters = " .,!?)-";

inline constexpr char kQwkLineEnd = '\xE3';
inline constexpr char kSoftLineEnd = '\x8D';

// Soft line ends (0x8D) and the LF of every CR LF removed, every CR made
// CR LF. An LF that no CR precedes is a line end of its own: a text written
// with LF alone would otherwise run into one line.
std::string normalizeLineEnds(std::string_view text);

// Breaks every line of a normalised text that is longer than kLineLimit.
// A line counts the LF that begins it (every line but the first), so the
// same letters break one place earlier further down the message. Text
// after the last CR is left as it is.
std::string wrapLines(std::string_view text);

} // namespace tarvelo::bluewave
