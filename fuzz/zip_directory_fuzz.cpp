// The central directory of a zip packet read before the archiver runs: the
// declared total never wraps and never says less than any one entry.

#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "packets/zip_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto directory = tarvelo::packets::readZipDirectoryBytes(tarvelo::fuzz::asText(data, size));
    if (!directory)
        return 0;
    for (const auto& entry : directory->entries) {
        tarvelo::fuzz::keep(entry.name);
        if (entry.size > directory->declaredTotal)
            std::abort();
    }
    return 0;
}
