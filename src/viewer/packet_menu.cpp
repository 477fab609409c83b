/*
 * Works out which packet screens a directory can offer and turns a chosen command id back into a
 * file. discoverPacketMenu picks the packet kind, and the builder for that kind fills the menu it
 * is handed. Ids are given out in list order while building, and fileFor depends on them staying
 * inside the ranges it tests.
 */
#include "viewer/packet_menu.h"

#include <fstream>

#include "platform/files.h"

namespace glyphos::viewer {
namespace fs = std::filesystem;
using tarvelo::platform::EntryKind;
using tarvelo::platform::findEntries;
using tarvelo::platform::findNoCase;
using tarvelo::platform::joinPath;

namespace {

// .INF header, as far as the viewer reads it
//  +0  packet version      1
//  +1  reader file names   5 x 13  zero-terminated, an empty one ends the list
constexpr std::size_t kInfNamesOffset = 1;
constexpr std::size_t kInfNameWidth = 13;
// 1 + 5 x 13 = 66 bytes: the version byte and the five name fields.
constexpr std::size_t kInfBytesRead = kInfNamesOffset + kMaxInfReaderFiles * kInfNameWidth;

std::optional<fs::path> firstMatch(const fs::path& dir, std::string_view pattern)
{
    const auto names = findEntries(dir, pattern, EntryKind::File);
    if (names.empty())
        return std::nullopt;
    // With several matches, the order findEntries returns decides which one is taken.
    return joinPath(dir, names.front());
}

std::string readHeaderStart(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(kInfBytesRead, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that is short or does not open gives fewer bytes, down to none; infReaderFileNames
    // then takes only whole fields.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void buildQwkMenu(PacketMenu& menu)
{
    const fs::path& dir = menu.directory;
    menu.kind = PacketKind::Qwk;
    menu.hasWelcome = firstMatch(dir, "welcome.*").has_value();
    menu.hasFiles = findNoCase(dir, "NEWFILES.DAT").has_value();
    menu.hasNews = firstMatch(dir, "news.*").has_value();
    menu.hasSession = firstMatch(dir, "session.*").has_value();
    for (const std::string& name : findEntries(dir, "BLT*.*", EntryKind::File)) {
        // Stopping at 24 keeps the ids given out at 500 to 523, inside the range fileFor accepts.
        if (static_cast<int>(menu.bulletins.size()) == kMaxBulletins)
            break;
        const int command = kFirstBulletinCommand + static_cast<int>(menu.bulletins.size());
        menu.bulletins.push_back({command, name, joinPath(dir, name)});
    }
}

void addReaderFile(PacketMenu& menu, std::string label, fs::path file)
{
    // The id is 700 plus the place in the list. Five header names take 700 to 704 and newfiles.bw
    // then gets 705, the last id fileFor accepts.
    const int command = kFirstReaderFileCommand + static_cast<int>(menu.readerFiles.size());
    menu.readerFiles.push_back({command, std::move(label), std::move(file)});
}

void buildBlueWaveMenu(PacketMenu& menu, const fs::path& inf)
{
    const fs::path& dir = menu.directory;
    menu.kind = PacketKind::BlueWave;
    // A named file that is not found keeps its entry, with a path joined from the name as written,
    // whereas newfiles.bw is added only when it is there.
    for (const std::string& name : infReaderFileNames(readHeaderStart(inf))) {
        // DOS names: the board writes WELCOME.BW, the unpacker may give welcome.bw.
        addReaderFile(menu, name, findNoCase(dir, name).value_or(joinPath(dir, name)));
    }
    if (const auto newFiles = findNoCase(dir, "newfiles.bw"))
        addReaderFile(menu, "Newfiles.bw", *newFiles);
}

std::optional<fs::path> itemFile(const std::vector<PacketMenuItem>& items, int command)
{
    for (const PacketMenuItem& item : items)
        if (item.command == command)
            return item.file;
    return std::nullopt;
}

} // namespace

std::vector<std::string> infReaderFileNames(std::string_view headerStart)
{
    std::vector<std::string> names;
    for (int field = 0; field < kMaxInfReaderFiles; ++field) {
        // The fields start at 1, 14, 27, 40 and 53, and the last one ends at 66. A header of 60
        // bytes therefore yields four names at most.
        const std::size_t offset = kInfNamesOffset + static_cast<std::size_t>(field) * kInfNameWidth;
        if (offset + kInfNameWidth > headerStart.size())
            break;
        std::string_view name = headerStart.substr(offset, kInfNameWidth);
        // A name that fills its 13 bytes has no zero; find then returns npos and the whole field
        // is kept.
        name = name.substr(0, name.find('\0'));
        if (name.empty())
            break;
        // The name comes from the packet and is later joined to the directory, so one that is not
        // a plain file name is skipped. Unlike an empty field, it does not end the list.
        if (tarvelo::platform::isPlainFileName(name))
            names.emplace_back(name);
    }
    return names;
}

PacketMenu discoverPacketMenu(const fs::path& directory)
{
    PacketMenu menu;
    menu.directory = directory;
    if (findNoCase(directory, "control.dat")) {
        buildQwkMenu(menu);
    } else if (const auto inf = firstMatch(directory, "*.inf")) {
        buildBlueWaveMenu(menu, *inf);
    }
    return menu;
}

std::optional<fs::path> PacketMenu::fileFor(int command) const
{
    // The four fixed screens are searched for again on each call, whatever the has flags say.
    // Bulletins and reader files give the path stored when the menu was built, without another
    // look at the disk.
    switch (command) {
    case kCommandWelcome:
        return firstMatch(directory, "welcome.*");
    case kCommandFiles:
        return findNoCase(directory, "NEWFILES.DAT");
    case kCommandNews:
        return firstMatch(directory, "news.*");
    case kCommandSession:
        return firstMatch(directory, "session.*");
    default:
        break;
    }
    if (command >= kFirstBulletinCommand && command <= kLastBulletinCommand)
        return itemFile(bulletins, command);
    if (command >= kFirstReaderFileCommand && command <= kLastReaderFileCommand)
        return itemFile(readerFiles, command);
    return std::nullopt;
}

fs::path startDirectoryOf(std::string_view commandLinePath)
{
    const std::size_t separator = commandLinePath.rfind(fs::path::preferred_separator);
    if (separator == std::string_view::npos)
        return fs::path(".");
    // A separator at index 0 is the root itself; cutting before it would leave an empty path.
    if (separator == 0)
        return fs::path(std::string(1, fs::path::preferred_separator));
    return fs::path(std::string(commandLinePath.substr(0, separator)));
}

} // namespace glyphos::viewer
