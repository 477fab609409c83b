/*
 * Turns the text of a mail door's DOOR.ID and TOREADER.EXT into settings that can be looked up by
 * command or area number. One function loads a packet file into a string, and the two parsers take
 * such bytes. Both walk them through the same line splitter, which trims what it hands on, so CR
 * LF and LF endings read alike. Lines that do not fit the expected form are skipped, so a damaged
 * file gives fewer settings and no error.
 */
#include "qwk/door_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "qwk/qwk_format.h"

namespace tarvelo::qwk {

namespace {

// These are a few lines; a file far larger is no door file.
constexpr std::size_t kDoorFileLimit = 1 << 20;

std::string_view trimmed(std::string_view s)
{
    // The cast matters: a byte above 127 is negative where char is signed, and std::isspace is
    // undefined for such values.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

template <class F>
void forEachLine(std::string_view bytes, F&& f)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        f(trimmed(bytes.substr(0, end)));
        // The last line may lack a newline. Then the whole rest is consumed, since npos + 1 would
        // wrap to 0 and the loop would never end.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
}

} // namespace

bool DoorId::accepts(std::string_view command) const
{
    return controlTypes.empty() ||
           std::any_of(controlTypes.begin(), controlTypes.end(),
                       [&](const std::string& type) { return equalsNoCase(type, command); });
}

DoorId readDoorId(std::string_view bytes)
{
    DoorId id;
    forEachLine(bytes, [&](std::string_view line) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (value.empty())
            return;
        // A repeated CONTROLNAME overwrites the earlier one, while CONTROLTYPE lines add up.
        if (equalsNoCase(key, "CONTROLNAME"))
            id.controlName = std::string(value);
        else if (equalsNoCase(key, "CONTROLTYPE"))
            id.controlTypes.push_back(upper(value));
    });
    return id;
}

std::map<std::int64_t, ToReaderArea> readToReaderExt(std::string_view bytes)
{
    std::map<std::int64_t, ToReaderArea> areas;
    forEachLine(bytes, [&](std::string_view line) {
        if (line.size() < 5 || !equalsNoCase(line.substr(0, 5), "AREA ") )
            return;
        line = trimmed(line.substr(5));
        const std::size_t blank = line.find_first_of(" \t");
        const std::string_view number = line.substr(0, blank);
        if (number.empty() || !std::all_of(number.begin(), number.end(),
                                           [](char c) { return c >= '0' && c <= '9'; }))
            return;
        const std::string_view flags = blank == std::string_view::npos ? std::string_view() : line.substr(blank);
        // A later line for the same area replaces all three flags. "AREA 12 RO" sets readOnly and
        // publicOnly for area 12; "AREA 12" alone makes an entry with none set.
        ToReaderArea& area = areas[decimalValue(number)];
        area.readOnly = flags.find('R') != std::string_view::npos;
        area.privateOnly = flags.find('P') != std::string_view::npos;
        area.publicOnly = flags.find('O') != std::string_view::npos;
    });
    return areas;
}

std::string readPacketFile(const std::filesystem::path& dir, std::string_view name)
{
    const auto file = platform::findNoCase(dir, name);
    if (!file)
        return {};
    std::ifstream in(*file, std::ios::binary);
    std::string bytes;
    // Room for the limit first, then cut to what was read: a longer file loses its tail, and one
    // that cannot be opened gives an empty string.
    bytes.resize(kDoorFileLimit);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

} // namespace tarvelo::qwk
