#include "app/startup.h"

#include <system_error>

#include "settings/keys.h"

namespace tarvelo::app {

namespace fs = std::filesystem;

bool isFirstRun(const settings::Store& store)
{
    return !store.hasKey(settings::key::TarveloDirectory.section,
                         settings::key::TarveloDirectory.key);
}

fs::path workingFolder(const settings::Store& store, const fs::path& home)
{
    std::string folder = store.get(settings::key::DefaultMailPath);
    while (folder.size() > 1 && folder.back() == fs::path::preferred_separator)
        folder.pop_back();
    return folder.empty() ? home : fs::path(folder);
}

bool enterWorkingFolder(const settings::Store& store, const fs::path& home)
{
    std::error_code ec;
    fs::current_path(workingFolder(store, home), ec);
    return !ec;
}

fs::path commandLinePacket(std::string_view given, const fs::path& startFolder)
{
    if (given.empty())
        return {};
    const fs::path named(given);
    return named.is_absolute() ? named : startFolder / named;
}

} // namespace tarvelo::app
