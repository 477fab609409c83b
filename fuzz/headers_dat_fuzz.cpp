// HEADERS.DAT over garbage: every value kept is one line, without its line end.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "qwk/headers_dat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& [offset, header] : tarvelo::qwk::readHeadersDat(bytes)) {
        tarvelo::fuzz::keep(offset);
        for (const auto* value : {&header.sender, &header.to, &header.subject})
            if (*value && value->value().find('\n') != std::string::npos)
                std::abort();
    }
    return 0;
}
