#pragma once
// HEADERS.DAT, the extended message headers some boards put beside
// MESSAGES.DAT: one section per message, "[hex offset]" of the message's
// header block, then "Key: value" or "Key = value" lines up to the first
// empty line. Only the fields that the 25-character QWK header cuts short
// are kept.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvelo::bluewave {

inline constexpr std::string_view kQwkHeadersName = "Headers.Dat";

struct ExtendedHeader {
    std::optional<std::string> sender;
    std::optional<std::string> to;
    std::optional<std::string> subject;
    bool utf8 = false; // the values and the message text are UTF-8
};

// Keyed by the byte offset of the message's header block in MESSAGES.DAT.
// Anything that is not a well-formed section or a known key is skipped:
// damaged files give what can be read from them and never fail.
using ExtendedHeaders = std::unordered_map<std::uint64_t, ExtendedHeader>;
ExtendedHeaders readHeadersDat(std::string_view bytes);

} // namespace tarvelo::bluewave
