/*
 * Decides, from settings and the command line, which folder the program works in and whether a
 * packet can be unpacked early. The start folder is passed in rather than read from the process,
 * because enterWorkingFolder changes the current directory. startCommandLineUnpack ties the pieces
 * together and hands back null when there is nothing to begin.
 */
#include "app/startup.h"

#include <system_error>

#include "platform/files.h"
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
    // The size test spares the root folder: "/mail/" becomes "/mail", but "/" stays as it is.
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

std::string commandLineText(int argc, const char* const* argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        // Joining the words again lets a file name with a blank work unquoted: the arguments "my"
        // and "mail.qwk" give "my mail.qwk". argv[0], the program itself, is left out.
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    constexpr std::string_view kBlanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    // Text made of blanks alone must leave here, as the substr below needs a valid first position.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

std::unique_ptr<packets::EarlyUnpack> startCommandLineUnpack(std::string_view given,
                                                             const fs::path& startFolder,
                                                             const settings::Store& store)
{
    const fs::path packet = commandLinePacket(given, startFolder);
    // The file test comes last, so the disk is not touched when no packet was named or on a first
    // run.
    if (packet.empty() || isFirstRun(store) || !platform::fileExists(packet.string()))
        return nullptr;
    return packets::startUnpack(packet, store);
}

} // namespace tarvelo::app
