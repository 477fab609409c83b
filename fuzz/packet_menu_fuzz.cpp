// Glyphos's packet menu over a garbage packet directory. Input: file names,
// one a line, then the contents of those files in order, each part after a
// kFileSeparator (control.dat makes a QWK menu, *.inf a Blue Wave one). Every
// file the menu offers must lie in the packet directory.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/files.h"
#include "viewer/packet_menu.h"

namespace {

using namespace glyphos::viewer;
namespace fs = std::filesystem;

constexpr std::size_t kMaxFiles = 40;
// Longer names cannot be made on disk at all (NAME_MAX); DOS names are short.
constexpr std::size_t kMaxNameLength = 64;

std::vector<std::string> fileNames(std::string_view list)
{
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos <= list.size() && names.size() < kMaxFiles) {
        std::size_t end = list.find('\n', pos);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view name = list.substr(pos, end - pos);
        if (name.size() <= kMaxNameLength && tarvelo::platform::isPlainFileName(name))
            names.emplace_back(name);
        pos = end + 1;
    }
    return names;
}

void checkInside(const fs::path& dir, const fs::path& file)
{
    if (file.parent_path() != dir) {
        std::fprintf(stderr, "packet_menu: %s is not in the packet directory\n", file.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = tarvelo::fuzz::asText(data, size);
    const fs::path dir = tarvelo::fuzz::freshDir("menu");
    const auto parts = tarvelo::fuzz::splitParts(input, kMaxFiles + 1);
    const auto names = fileNames(parts[0]);
    for (std::size_t i = 0; i < names.size(); ++i)
        tarvelo::fuzz::writeFile(dir / names[i], i + 1 < parts.size() ? parts[i + 1] : std::string_view());

    const PacketMenu menu = discoverPacketMenu(dir);
    for (const auto* items : {&menu.bulletins, &menu.readerFiles})
        for (const PacketMenuItem& item : *items) {
            checkInside(dir, item.file);
            tarvelo::fuzz::keep(item.label);
        }
    for (int command = 0; command < 800; ++command)
        if (const auto file = menu.fileFor(command))
            checkInside(dir, *file);

    for (const std::string& name : infReaderFileNames(input))
        tarvelo::fuzz::keep(name);
    tarvelo::fuzz::keep(startDirectoryOf(input).native());
    return 0;
}
