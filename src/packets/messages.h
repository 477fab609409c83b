#pragma once
// Every text the archiver and temporary-directory code shows the user.

#include <string>
#include <string_view>

namespace tarvelo::packets::text {

inline constexpr std::string_view UnknownCompressionType = "Unknown Compression Type";
inline constexpr std::string_view CannotCreateTempDirectory = "Can Not Create Temp Directory";
// The same, with the folder it was to be made in on a line of its own, so
// the user knows which setting to check.
inline std::string cannotCreateTempDirectoryIn(std::string_view folder)
{
    std::string text(CannotCreateTempDirectory);
    if (!folder.empty())
        text += "\r\n" + std::string(folder);
    return text;
}

// The CR LF is part of the old box text; the gui shows it as a line break.
inline std::string cantFind(std::string_view program)
{
    return "Can't Find '" + std::string(program) + "'\r\nCheck your setup and path";
}

} // namespace tarvelo::packets::text
