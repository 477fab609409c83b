// HEADERS.DAT, the QWKE lines and the shown text of a message over garbage: every value
// kept is one line, without its line end, and the lines never claim more
// text than there is.

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "bluewave/headers_dat.h"
#include "bluewave/qwk_text.h"
#include "bluewave/qwke_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& [offset, header] : tarvelo::bluewave::readHeadersDat(bytes)) {
        tarvelo::fuzz::keep(offset);
        for (const auto* value : {&header.sender, &header.to, &header.subject})
            if (*value && value->value().find('\n') != std::string::npos)
                std::abort();
    }
    const tarvelo::bluewave::QwkeLines lines = tarvelo::bluewave::readQwkeLines(bytes);
    if (lines.length > size)
        std::abort();
    for (const auto* value : {&lines.to, &lines.from, &lines.subject})
        if (*value && value->value().find_first_of(std::string_view("\xE3\n", 2)) != std::string::npos)
            std::abort();
    // The text as shown, both ways, with the fields a header might hold.
    const std::string_view field = bytes.substr(0, std::min<std::size_t>(bytes.size(), 25));
    const tarvelo::bluewave::QwkHeaderFields fields{field, field, field};
    for (const bool utf8 : {false, true}) {
        const std::string shown = tarvelo::bluewave::qwkMessageText(bytes, utf8, fields);
        // no character grows past its plain form ("...")
        if (shown.size() > 3 * size)
            std::abort();
        tarvelo::fuzz::keep(shown.size());
    }
    return 0;
}
