// Preparing message text for the edit view over arbitrary bytes, in the
// order message loading applies the steps to Blue Wave and QWK texts. The
// edit view relies on no finished line being longer than the limit.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bluewave/qwk_text.h"
#include "bluewave/text_wrap.h"
#include "fuzz_support.h"

namespace {

using namespace tarvelo::bluewave;

// Every line that a CR ends, its characters without the LF before them; the
// text after the last CR is left as it is.
void checkLineLengths(std::string_view wrapped)
{
    std::size_t start = 0;
    for (std::size_t cr = wrapped.find('\r'); cr != std::string_view::npos;
         cr = wrapped.find('\r', start)) {
        std::string_view line = wrapped.substr(start, cr - start);
        if (line.starts_with('\n'))
            line.remove_prefix(1);
        if (line.size() > kLineLimit) {
            std::fprintf(stderr, "text_wrap: a line of %zu characters at %zu\n", line.size(), start);
            std::abort();
        }
        start = cr + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = tarvelo::fuzz::asText(data, size);
    const std::string blueWave = wrapLines(normalizeLineEnds(text));
    checkLineLengths(blueWave);
    const std::string qwk = wrapLines(normalizeLineEnds(tarvelo::bluewave::qwkMessageText(text, false, {})));
    checkLineLengths(qwk);
    tarvelo::fuzz::keep(blueWave);
    tarvelo::fuzz::keep(qwk);
    tarvelo::fuzz::keep(wrapLines(text));
    return 0;
}
