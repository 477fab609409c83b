/*
 * Builds small packet directories on disk and checks the menu that discoverPacketMenu makes of
 * them. Where the menu should hold something to open, fileFor then has to turn a command number
 * back into a path. Bulletin commands count up from 500 and reader file commands from 700, so the
 * expected numbers follow from positions in the lists. Name parsing is tested without the disk, by
 * handing strings built with infHeader straight to infReaderFileNames.
 */
#include "viewer/packet_menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace glyphos::viewer {
namespace {

using tarvelo::testing::TempDir;

// The first 66 bytes of an .INF header: version, then five 13-byte names.
std::string infHeader(const std::vector<std::string>& names, std::size_t totalSize = 1230)
{
    std::string header(totalSize, '\0');
    header[0] = 3;
    // Name i starts at 1 + 13 * i, so at 1, 14, 27 and so on. Names are not cut: one of 13
    // characters fills its field and leaves no NUL behind it, and a longer one would run into the
    // next field.
    for (std::size_t i = 0; i < names.size(); ++i)
        header.replace(1 + 13 * i, names[i].size(), names[i]);
    return header;
}

std::vector<int> commandsOf(const std::vector<PacketMenuItem>& items)
{
    std::vector<int> commands;
    for (const auto& item : items)
        commands.push_back(item.command);
    return commands;
}

std::vector<std::string> labelsOf(const std::vector<PacketMenuItem>& items)
{
    std::vector<std::string> labels;
    for (const auto& item : items)
        labels.push_back(item.label);
    return labels;
}

TEST(PacketMenu, QwkListsFirst24BulletinsInNameOrder)
{
    TempDir dir;
    dir.write("CONTROL.DAT", "board\r\n");
    // An .INF file lies beside CONTROL.DAT to show that the QWK mark wins when both are present.
    dir.write("MYBBS.INF", infHeader({"WELCOME.BW"}));
    for (int i = 1; i <= 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "blt-%02d.txt", i);
        dir.write(name, "bulletin");
    }
    // A directory whose name looks like a bulletin. Compared byte by byte, its capital B sorts
    // before the lower-case names, so counting it would push blt-01.txt from the front.
    dir.makeDir("BLT-DIR.99");
    const PacketMenu menu = discoverPacketMenu(dir.path());
    ASSERT_EQ(menu.kind, PacketKind::Qwk);
    ASSERT_EQ(menu.bulletins.size(), 24u);
    EXPECT_EQ(menu.bulletins.front().command, 500);
    EXPECT_EQ(menu.bulletins.front().label, "blt-01.txt");
    // 24 items from 500 end at 523, so 524 has to map to no file even though blt-25.txt is on the
    // disk.
    EXPECT_EQ(menu.bulletins.back().command, 523);
    EXPECT_EQ(menu.bulletins.back().label, "blt-24.txt");
    EXPECT_EQ(menu.fileFor(523), dir / "blt-24.txt");
    EXPECT_EQ(menu.fileFor(524), std::nullopt);
    EXPECT_TRUE(menu.readerFiles.empty());
}

TEST(PacketMenu, QwkScreensEnabledByWhatTheDirectoryHolds)
{
    TempDir dir;
    dir.write("control.dat", "board\r\n");
    dir.write("WELCOME.ANS", "hi");
    dir.write("newfiles.dat", "files");
    dir.write("Session.txt", "s");
    const PacketMenu menu = discoverPacketMenu(dir.path());
    ASSERT_EQ(menu.kind, PacketKind::Qwk);
    EXPECT_TRUE(menu.hasWelcome);
    EXPECT_TRUE(menu.hasFiles);
    // No news file was written, so this flag alone stays off and its command gives nullopt below.
    EXPECT_FALSE(menu.hasNews);
    EXPECT_TRUE(menu.hasSession);
    EXPECT_TRUE(menu.bulletins.empty());
    EXPECT_EQ(menu.fileFor(kCommandWelcome), dir / "WELCOME.ANS");
    EXPECT_EQ(menu.fileFor(kCommandFiles), dir / "newfiles.dat");
    EXPECT_EQ(menu.fileFor(kCommandNews), std::nullopt);

    // Commands search again when chosen: a file gone since start-up opens nothing.
    std::filesystem::remove(dir / "WELCOME.ANS");
    EXPECT_EQ(menu.fileFor(kCommandWelcome), std::nullopt);
}

TEST(PacketMenu, BlueWaveReaderFilesThenNewfiles)
{
    TempDir dir;
    dir.write("MYBBS.INF", infHeader({"WELCOME.BW", "NEWS.BW", "BULL1.BW", "BULL2.BW", "GOODBYE.BW"}));
    dir.write("welcome.bw", "hi");
    dir.write("NewFiles.BW", "files");
    const PacketMenu menu = discoverPacketMenu(dir.path());
    ASSERT_EQ(menu.kind, PacketKind::BlueWave);
    // The five header names take 700 to 704 and the new-files entry follows at 705. Only two of
    // the six files exist, so a header name is listed whether or not its file is there.
    EXPECT_EQ(commandsOf(menu.readerFiles), (std::vector<int>{700, 701, 702, 703, 704, 705}));
    EXPECT_EQ(labelsOf(menu.readerFiles),
              (std::vector<std::string>{"WELCOME.BW", "NEWS.BW", "BULL1.BW", "BULL2.BW",
                                        "GOODBYE.BW", "Newfiles.bw"}));
    EXPECT_EQ(menu.fileFor(700), dir / "welcome.bw"); // found whatever its case
    EXPECT_EQ(menu.fileFor(701), dir / "NEWS.BW");    // absent: opens as an empty view
    EXPECT_EQ(menu.fileFor(705), dir / "NewFiles.BW");
}

// One header and the names expected from it. The name field becomes part of the test's name, so it
// must be unique and hold only letters, digits or underscores.
struct InfCase {
    const char* name;
    std::string header;
    std::vector<std::string> names;
};

class InfNames : public ::testing::TestWithParam<InfCase> {};

TEST_P(InfNames, TakesPlainNamesUpToFirstEmptyField)
{
    EXPECT_EQ(infReaderFileNames(GetParam().header), GetParam().names);
}

// In the short case the header starts at 20 bytes and writing 11 characters at offset 14 stretches
// it to 25. The second field would need bytes 14 to 26, so only A.BW counts. Names that hold a
// path or are ".." are passed over without ending the list, unlike an empty field.
INSTANTIATE_TEST_SUITE_P(
    Viewer, InfNames,
    ::testing::Values(
        InfCase{"FirstFieldEmpty", infHeader({"", "NEWS.BW"}), {}},
        InfCase{"EmptyFieldEndsList", infHeader({"A.BW", "", "C.BW"}), {"A.BW"}},
        InfCase{"FullWidthNameWithoutTerminator", infHeader({"ABCDEFGHIJKLM", "B.BW"}),
                {"ABCDEFGHIJKLM", "B.BW"}},
        InfCase{"PathsRefused", infHeader({"../x", "A.BW", "sub/y.bw", "..", "B.BW"}),
                {"A.BW", "B.BW"}},
        InfCase{"ShortFileGivesCompleteFieldsOnly", infHeader({"A.BW", "BBBBBBBB.BW"}, 20),
                {"A.BW"}},
        InfCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacketMenu, BlueWaveWithNoNamesAndNoNewfilesHasNoItems)
{
    TempDir dir;
    // The empty first field hides NEWS.BW, and with no new-files file in the directory there is no
    // entry to add after the names.
    dir.write("a.inf", infHeader({"", "NEWS.BW"}));
    const PacketMenu menu = discoverPacketMenu(dir.path());
    EXPECT_EQ(menu.kind, PacketKind::BlueWave);
    EXPECT_TRUE(menu.readerFiles.empty());
}

TEST(PacketMenu, NeitherPacketKindGivesNoMenu)
{
    TempDir dir;
    dir.write("View.Ans", "x");
    // A directory called control.dat must not pass for the QWK control file.
    dir.makeDir("control.dat");
    EXPECT_EQ(discoverPacketMenu(dir.path()).kind, PacketKind::None);
    // A directory that does not exist gives an empty kind instead of an exception.
    EXPECT_EQ(discoverPacketMenu(dir / "missing").kind, PacketKind::None);
}

TEST(PacketMenu, StartDirectoryIsEverythingBeforeTheLastSeparator)
{
    // These paths need not exist, since only the text is split. A file in the root keeps "/" as
    // its directory, and a bare name gives ".".
    EXPECT_EQ(startDirectoryOf("/tmp/TQAB12CD/View.Ans"), std::filesystem::path("/tmp/TQAB12CD"));
    EXPECT_EQ(startDirectoryOf("/home/a b/art/x y.ans"), std::filesystem::path("/home/a b/art"));
    EXPECT_EQ(startDirectoryOf("/View.Ans"), std::filesystem::path("/"));
    EXPECT_EQ(startDirectoryOf("View.Ans"), std::filesystem::path("."));
}

} // namespace
} // namespace glyphos::viewer
