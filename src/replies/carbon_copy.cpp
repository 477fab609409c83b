/*
 * Reads and writes lists of carbon-copy names, held in memory as CP437 and saved as UTF-8. Reading
 * cuts and filters the lines; writing saves the names as given, so a one-character name would be
 * gone after the next read.
 */
#include "replies/carbon_copy.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/files.h"
#include "replies/display_lines.h"
#include "upload/file_io.h"

namespace tarvelo::replies {

bool isListableName(std::string_view name)
{
    return name.size() > 1;
}

std::vector<std::string> parseNameFile(std::string_view fileBytes)
{
    std::vector<std::string> names;
    for (std::string& line : splitLines(platform::userTextToCp437(fileBytes))) {
        // min keeps resize from padding shorter lines with zero bytes. The text is already CP437,
        // so 99 bytes are 99 characters.
        line.resize(std::min(line.size(), kCcLineWidth));
        if (isListableName(line))
            names.push_back(std::move(line));
    }
    return names;
}

std::optional<std::vector<std::string>> readNameFile(const std::filesystem::path& file)
{
    // An empty file gives an empty list, not nullopt.
    const auto bytes = upload::io::readAll(upload::io::writeTarget(file));
    if (!bytes)
        return std::nullopt;
    return parseNameFile(*bytes);
}

bool writeNameFile(const std::filesystem::path& file, const std::vector<std::string>& names)
{
    std::string bytes;
    for (const std::string& name : names)
        bytes += platform::cp437ToUtf8(name) + "\r\n";
    return upload::io::replaceAtomically(upload::io::writeTarget(file), bytes);
}

std::filesystem::path ccListFile(const std::filesystem::path& replyDirectory)
{
    return upload::io::writeTarget(platform::joinPath(replyDirectory, kCcListName));
}

} // namespace tarvelo::replies
