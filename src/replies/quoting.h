#pragma once
// Quoting a message, the signature and RIME routing: text rules over CP437
// bytes. Templates come from the settings already turned into CP437.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replies/display_lines.h"

namespace tarvelo::settings {
class Store;
}

namespace tarvelo::replies {

// The answered message's fields the quote header names.
struct QuoteSource {
    std::string from;
    std::string to;
    std::string subject;
    std::string date; // as the packet stores it
};

// A quoted line is read with at most this many characters ...
inline constexpr std::size_t kQuoteReadWidth = 100;
// ... and cut to this width less the prefix length.
inline constexpr std::size_t kQuoteWidth = 74;
// A quote mark further right than this position is part of the text.
inline constexpr std::size_t kQuoteMarkLastPosition = 4;

// "QuotePrefix": %f first letter of the From name, %l first letter after its
// first blank (else its second letter), %% a percent sign.
std::string expandQuotePrefix(std::string_view templ, std::string_view from);

// "QuoteHeader": %F %FF %FL, %T %TF %TL, %S, %D, %N (CR LF), %%.
std::string expandQuoteHeader(std::string_view templ, const QuoteSource& message);

// The header, then every line up to the last non-empty one, each with the
// prefix unless a quote mark stands in its first five characters, cut to
// 74 less the prefix length, followed by CR LF.
std::string buildQuote(const DisplayLines& view, std::string_view prefix, std::string_view header);

// The last line with any character in it, each line read as quoting reads it.
std::string lastNonEmptyLine(const std::vector<std::string>& lines);

// "Signature": %N (either case) CR LF, %% a percent sign.
std::string expandSignature(std::string_view templ);

// The settings texts as CP437 (UTF-8 when valid, else taken as CP437).
std::string quotePrefixSetting(const settings::Store& store);
std::string quoteHeaderSetting(const settings::Store& store);
// The expanded signature; empty when none is set.
std::string buildSignature(const settings::Store& store);
// The expanded signature when "AutoSign" is on, else empty.
std::string autoSignature(const settings::Store& store);

// "->1234" from a last line holding "(#1234)"; nullopt when the line is
// shorter than two characters or the number is not above 0.
std::optional<std::string> findRoutingAddress(std::string_view lastLine);

// The routing line ("<-" added for a receipt) above the text.
std::string insertRouting(std::string_view text, std::string_view routing, bool receipt);

} // namespace tarvelo::replies
