/*
 * Tests the zip output and the random packet generator. Zips are listed and extracted with the
 * external unzip program, so their names and bytes are judged by a reader other than forge. The
 * random tests write large packets and check that the indexes, offsets and block counts add up to
 * the sizes of the files.
 */
#include "forge.h"

#include "forge_test_util.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <vector>

// POSIX leaves this declaration to the program. It is passed on so that the child gets the same
// environment.
extern char** environ;

namespace tarvelo::forge {
namespace {

using forge_test::readFile;

// Runs a program without a shell and returns what it printed; "" when it
// could not run or failed.
std::string runAndRead(std::vector<std::string> args)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output, and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which is taken by value and stays unchanged
    // until the child has started.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its copy of the write end before reading; otherwise read would never
    // report the end of the output.
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t got = 0;
    // The output is drained before waitpid, because a child that fills the pipe would block and
    // never exit.
    while (started == 0 && (got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    if (started != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return out;
}

// Entry names of `unzip -Z1`, one a line.
std::set<std::string> zipNames(const std::filesystem::path& zip)
{
    std::set<std::string> names;
    const std::string listing = runAndRead({"unzip", "-Z1", zip.string()});
    std::size_t start = 0;
    // The loop takes text up to each line feed. If unzip failed, the listing is empty and so is
    // the set, which then differs from the names expected.
    for (std::size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1)
        names.insert(listing.substr(start, end - start));
    return names;
}

// The one message is in area 2 and addressed to the login name, so a QWK packet gets 002.NDX and
// PERSONAL.NDX but no 001.NDX. The file name mixes capitals and small letters, so both name cases
// have to change it.
Packet smallPacket(Kind kind)
{
    Packet p;
    p.kind = kind;
    p.id = kind == Kind::Qwk ? "ZIPQWK" : "ZIPBW";
    p.login = "Me";
    p.areas = {{"1", "ONE", "One"}, {"2", "TWO", "Two"}};
    Message m;
    m.area = "2";
    m.to = "Me";
    m.text = "Hello\n";
    p.messages = {m};
    p.files = {{"Blt-0.1", "bulletin\r\n"}};
    return p;
}

TEST(ZipOutput, EntryNamesInEitherCase)
{
    struct Case {
        const char* name;
        Kind kind;
        bool upper;
        std::set<std::string> entries;
    };
    const Case cases[] = {
        {"BlueWaveUpper", Kind::BlueWave, true, {"ZIPBW.INF", "ZIPBW.MIX", "ZIPBW.FTI", "ZIPBW.DAT", "BLT-0.1"}},
        {"BlueWaveLower", Kind::BlueWave, false, {"zipbw.inf", "zipbw.mix", "zipbw.fti", "zipbw.dat", "blt-0.1"}},
        {"QwkUpper", Kind::Qwk, true, {"CONTROL.DAT", "MESSAGES.DAT", "002.NDX", "PERSONAL.NDX", "BLT-0.1"}},
        {"QwkLower", Kind::Qwk, false, {"control.dat", "messages.dat", "002.ndx", "personal.ndx", "blt-0.1"}},
    };
    const forge_test::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto zip = dir.path() / (std::string(c.name) + ".zip");
        writeZip(smallPacket(c.kind), zip, c.upper);
        // Comparing whole sets also catches entries that should not be there, while their order in
        // the zip does not matter.
        EXPECT_EQ(zipNames(zip), c.entries);
    }
}

TEST(ZipOutput, EntriesHoldTheUnpackedBytes)
{
    const forge_test::ScratchDir dir;
    const Packet p = smallPacket(Kind::BlueWave);
    writeZip(p, dir.path() / "p.zip");
    writeUnpacked(p, dir.path() / "plain");
    // The same packet is written by both routes, so a difference comes from the packing and not
    // from the contents.
    EXPECT_EQ(runAndRead({"unzip", "-p", (dir.path() / "p.zip").string(), "ZIPBW.FTI"}),
              readFile(dir.path() / "plain" / "ZIPBW.FTI"));
}

TEST(RandomPackets, SameSeedSameBytes)
{
    const forge_test::ScratchDir dir;
    for (const Kind kind : {Kind::BlueWave, Kind::Qwk}) {
        RandomOptions o;
        o.kind = kind;
        o.count = 500;
        // The variant is the seed: 42 is used twice and must repeat the bytes, and 43 must change
        // them.
        o.variant = 42;
        writeRandomZip(o, dir.path() / "a.zip");
        writeRandomZip(o, dir.path() / "b.zip");
        o.variant = 43;
        writeRandomZip(o, dir.path() / "c.zip");
        const std::string a = readFile(dir.path() / "a.zip");
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, readFile(dir.path() / "b.zip"));
        EXPECT_NE(a, readFile(dir.path() / "c.zip"));
    }
}

TEST(RandomPackets, BlueWaveFilesHoldEveryMessage)
{
    RandomOptions o;
    o.count = 3001;
    o.areas = 5;
    o.variant = 9;
    const forge_test::ScratchDir dir;
    writeRandomUnpacked(o, dir.path());
    const std::string mix = readFile(dir.path() / "RANDOM.MIX");
    const std::string fti = readFile(dir.path() / "RANDOM.FTI");
    const std::string dat = readFile(dir.path() / "RANDOM.DAT");
    // An FTI record is 186 bytes long, one for each message.
    EXPECT_EQ(fti.size(), 3001u * 186);
    unsigned total = 0;
    std::uint32_t expectedOffset = 0;
    // A MIX record is 14 bytes, with the area's message count at 6 and the offset of its first FTI
    // record at 10. The areas follow each other without gaps: if the first had 600 messages, the
    // second would start at 600 * 186 = 111600.
    for (std::size_t at = 0; at + 14 <= mix.size(); at += 14) {
        EXPECT_EQ(forge_test::u32(mix, at + 10), expectedOffset);
        total += forge_test::u16(mix, at + 6);
        expectedOffset += forge_test::u16(mix, at + 6) * 186;
    }
    EXPECT_EQ(total, 3001u);
    const std::size_t last = fti.size() - 186;
    // The last header gives its text's offset at 170 and length at 174; their sum is the end of
    // the DAT file, so nothing trails the last text.
    EXPECT_EQ(forge_test::u32(fti, last + 170) + forge_test::u32(fti, last + 174), dat.size());
}

// Also with texts made longer: every header's block count still walks to
// the end of the file, and the texts are about that many times as long.
TEST(RandomPackets, QwkIndexesCoverEveryMessage)
{
    // The first pass stores the plain size and the second compares against it, so the factor 1 has
    // to stay first in the list.
    std::size_t plainSize = 0;
    for (const unsigned textTimes : {1u, 3u}) {
        SCOPED_TRACE("texts " + std::to_string(textTimes) + " times as long");
        RandomOptions o;
        o.kind = Kind::Qwk;
        o.count = 777;
        o.areas = 3;
        o.textTimes = textTimes;
        const forge_test::ScratchDir dir;
        writeRandomUnpacked(o, dir.path());
        std::size_t records = 0;
        for (const char* ndx : {"001.NDX", "002.NDX", "003.NDX"})
            records += readFile(dir.path() / ndx).size() / 5;
        EXPECT_EQ(records, 777u);
        // Walking the headers' block counts ends exactly at the end of the file.
        const std::string dat = readFile(dir.path() / "MESSAGES.DAT");
        std::size_t at = 128;
        std::size_t messages = 0;
        while (at < dat.size()) {
            const unsigned blocks = static_cast<unsigned>(std::stoul(dat.substr(at + 116, 6)));
            // A header and at least one text block are expected here. The assertion also ends the
            // test on a count of 0, with which the walk would never advance.
            ASSERT_GE(blocks, 2u);
            at += blocks * 128;
            ++messages;
        }
        EXPECT_EQ(at, dat.size());
        EXPECT_EQ(messages, 777u);
        if (textTimes == 1)
            plainSize = dat.size();
        else
            EXPECT_GT(dat.size(), plainSize * 5 / 2);
    }
}

} // namespace
} // namespace tarvelo::forge
