#pragma once
// The viewer's packet menu: the file it was started on usually lies in the
// directory Tarvelo unpacked a packet into, so the packet's welcome, news,
// bulletin and new-files screens are offered from there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyphos::viewer {

// Command ids of the packet menus.
inline constexpr int kCommandWelcome = 104;
inline constexpr int kCommandFiles = 105;
inline constexpr int kCommandNews = 107;
inline constexpr int kCommandSession = 601;
inline constexpr int kFirstBulletinCommand = 500;
inline constexpr int kLastBulletinCommand = 524;
inline constexpr int kMaxBulletins = 24;
inline constexpr int kFirstReaderFileCommand = 700;
inline constexpr int kLastReaderFileCommand = 705;
inline constexpr int kMaxInfReaderFiles = 5;

enum class PacketKind { None, Qwk, BlueWave };

struct PacketMenuItem {
    int command = 0;
    std::string label; // a file name from the packet, CP437 bytes
    std::filesystem::path file;
};

struct PacketMenu {
    PacketKind kind = PacketKind::None;
    std::filesystem::path directory;

    // QWK: which screens the directory held when the menu was built.
    bool hasWelcome = false;
    bool hasFiles = false;
    bool hasNews = false;
    bool hasSession = false;
    std::vector<PacketMenuItem> bulletins;   // commands 500..
    // Blue Wave: the .INF's reader files, then newfiles.bw.
    std::vector<PacketMenuItem> readerFiles; // commands 700..

    // The file a packet command opens now, or nullopt when there is none.
    std::optional<std::filesystem::path> fileFor(int command) const;
};

// Looks at the directory once: control.dat makes it QWK, else the first
// *.inf makes it Blue Wave, else there is no packet menu.
PacketMenu discoverPacketMenu(const std::filesystem::path& directory);

// Reader-file names from the first bytes of an .INF header, in field order up
// to the first empty field. Names that are not plain file names are dropped;
// a field cut off by the end of the bytes is not taken.
std::vector<std::string> infReaderFileNames(std::string_view headerStart);

// The directory of the path the viewer was started with: everything before
// its last separator; the current directory when it has none.
std::filesystem::path startDirectoryOf(std::string_view commandLinePath);

} // namespace glyphos::viewer
