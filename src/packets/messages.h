#pragma once
// Every text the archiver and temporary-directory code shows the user.

#include <cstdint>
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

// Why an unpack failed, as a sentence without its ending; the caller adds
// what it means for the packet (PacketLeftAsItIs) or just a full stop.
inline std::string archiverEndedWithStatus(std::string_view program, int status,
                                           std::string_view packet)
{
    return std::string(program) + " ended with status " + std::to_string(status) +
           " while unpacking " + std::string(packet);
}

inline std::string archiverEndedBySignal(std::string_view program, int signal,
                                         std::string_view packet)
{
    return std::string(program) + " was ended by signal " + std::to_string(signal) +
           " while unpacking " + std::string(packet);
}

inline std::string notUnpackedWhole(std::string_view packet, std::string_view file)
{
    return std::string(packet) + " did not unpack whole: " + std::string(file) +
           " is missing or not complete";
}

inline std::string overUnpackLimit(std::string_view packet, std::uint64_t megabytes)
{
    return std::string(packet) + " holds more than " + std::to_string(megabytes) +
           " MB, the most a packet may unpack to (Packers, UnpackLimitMB)";
}

inline std::string overFreeSpace(std::string_view packet, std::uint64_t megabytes,
                                 std::string_view folder)
{
    return std::string(packet) + " holds more than the " + std::to_string(megabytes) +
           " MB free in " + std::string(folder);
}

inline constexpr std::string_view PacketLeftAsItIs =
    "; the packet was not opened and is left as it is.";

} // namespace tarvelo::packets::text
