// The CP437 codec over arbitrary bytes. Beyond surviving them: every CP437
// text goes to UTF-8 and back unchanged (packet text shown and saved again),
// and no conversion to CP437 makes a text longer.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/cp437.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "cp437: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarvelo::platform;
    const std::string_view bytes = tarvelo::fuzz::asText(data, size);

    const std::string fromUtf8 = utf8ToCp437(bytes);
    if (fromUtf8.size() > bytes.size())
        fail("utf8ToCp437 made the text longer");
    const std::string userText = userTextToCp437(bytes);
    if (userText.size() > bytes.size())
        fail("userTextToCp437 made the text longer");
    if (!isValidUtf8(bytes) && userText != bytes)
        fail("userTextToCp437 changed a text that is not UTF-8");

    const std::string shown = cp437ToUtf8(bytes);
    if (!isValidUtf8(shown))
        fail("cp437ToUtf8 made malformed UTF-8");
    if (utf8ToCp437(shown) != bytes)
        fail("CP437 -> UTF-8 -> CP437 is not the same text");
    tarvelo::fuzz::keep(userText);
    return 0;
}
