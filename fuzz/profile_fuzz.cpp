// The settings file over garbage. Input: the file, then optionally a
// section, a key and a value (separated by kFileSeparator) to read, write
// and remove. A write that reports success must read back as written.

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/profile.h"

namespace {

using tarvelo::fuzz::keep;
using tarvelo::platform::ProfileFile;

// Section names that stand in the file, so reads find something.
std::vector<std::string> sectionsIn(std::string_view text)
{
    std::vector<std::string> names{""};
    std::size_t pos = 0;
    while (names.size() < 16 && (pos = text.find('[', pos)) != std::string_view::npos) {
        const std::size_t close = text.find_first_of("]\n", pos);
        if (close == std::string_view::npos)
            break;
        names.emplace_back(text.substr(pos + 1, close - pos - 1));
        pos = close;
    }
    return names;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "profile: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto dir = tarvelo::fuzz::freshDir("profile");
    const auto parts = tarvelo::fuzz::splitParts(tarvelo::fuzz::asText(data, size), 4);
    const auto file = dir / "TARVELO.INI";
    tarvelo::fuzz::writeFile(file, parts[0]);
    const ProfileFile profile(file);

    for (const std::string& section : sectionsIn(parts[0])) {
        for (const std::string& key : profile.keys(section)) {
            if (!profile.read(section, key))
                fail("a listed key does not read");
            keep(key);
        }
    }
    if (parts.size() < 3)
        return 0;

    const std::string section(parts[1]);
    const std::string key(parts[2]);
    const std::string value(parts.size() > 3 ? parts[3] : std::string_view());
    if (const auto before = profile.read(section, key))
        keep(*before);
    ProfileFile writer(file);
    if (writer.write(section, key, value)) {
        const auto after = writer.read(section, key);
        if (!after || *after != value)
            fail("a written value reads back differently");
    }
    if (writer.remove(section, key) && writer.read(section, key))
        fail("a removed key still reads");
    return 0;
}
