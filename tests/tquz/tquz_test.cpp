/*
 * Runs the tquz program as a child process and checks its exit status, its stderr and what it
 * leaves on disk. The tests work in a fresh folder made by the fixture's SetUp: they build
 * fixtures there with zip, tquz, libarchive or handmade bytes, call tquz with "-o" to extract or
 * "-c" to pack, and compare file trees, entry names and times, often with unzip as the reference.
 * For runs that must fail, a tree snapshot taken before the call is compared with one taken after
 * it. The parameterised suites repeat one such path over several archives, kinds of damage or
 * kinds of full disk. The zip, unzip and lha commands must be installed, and the tmpfs cases need
 * root.
 */
#include "central_directory.h"
#include "forge.h"
#include "tquz_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace tquz_test;

// Like run(), but the program may write no file beyond limit bytes: the kernel then
// gives short writes and EFBIG, as a full disk gives short writes and ENOSPC.
RunResult runWithFileSizeLimit(const std::vector<std::string>& args, rlim_t limit)
{
    // The argument array and the stderr file are made before fork(), so the child has just a few
    // system calls to make before execv().
    std::vector<char*> argv = argvOf(args);
    const int errFd = stderrFile();
    const pid_t pid = fork();
    if (pid == 0) {
        // Soft and hard limit are equal, and both survive execv(). They are set in the child, so
        // the test process itself can still write big fixtures.
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        // Otherwise SIGXFSZ kills the program before it sees EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        // The descriptor is shared across fork(): what the program writes to its stderr lands in
        // the file that the parent hands to finishRun().
        dup2(errFd, 2);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        execv(argv[0], argv.data());
        // Reached only when execv() fails. _exit() skips the exit handlers and stdio buffers
        // copied from the test process, and 127 cannot be mistaken for the 1 or 2 that the tests
        // expect from tquz.
        _exit(127);
    }
    return finishRun(pid, errFd);
}

RunResult tquz(const std::string& archive, const std::string& target, const std::string& action)
{
    return run({TQUZ_PATH, archive, target, action});
}

// An even second, because DOS time fields count in steps of two seconds. It lies far in the past,
// so a file stamped with the time of the run cannot match it by chance.
constexpr time_t kOldTime = 981201600;  // 2001-02-03 12:00:00 UTC

void setMtime(const fs::path& path, time_t when)
{
    // The nanoseconds are zero, so a later comparison in whole seconds loses nothing.
    // AT_SYMLINK_NOFOLLOW stamps a link itself rather than its target.
    const timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

time_t mtimeOf(const fs::path& path)
{
    // Zeroed first: when lstat() fails the result is 0, which matches no time set by these tests,
    // instead of stack garbage.
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mtim.tv_sec;
}

// Relative path -> bytes for every regular file; links show as "->target".
std::map<std::string, std::string> readTree(const fs::path& dir)
{
    std::map<std::string, std::string> tree;
    // The iterator does not descend into links to folders, so such a link shows as one item. Real
    // folders get a trailing slash, which keeps an empty file "x" apart from a folder "x/". A
    // missing dir makes the iterator throw, so callers check that it exists.
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(item.path(), dir).string();
        // The link test must come first: is_regular_file() follows links, so a link to a file
        // would be read as its target's bytes and pass for an extracted file.
        if (item.is_symlink())
            tree[name] = "->" + fs::read_symlink(item.path()).string();
        else if (item.is_regular_file())
            tree[name] = readFile(item.path());
        else
            tree[name + "/"] = "";
    }
    return tree;
}

// Names and sizes only: a failure message must stay readable when files are big.
std::string describeTree(const fs::path& dir)
{
    std::string text;
    for (const auto& [name, bytes] : readTree(dir))
        text += name + " (" + std::to_string(bytes.size()) + " bytes) ";
    return text.empty() ? "empty" : text;
}

std::set<std::string> zipNames(const fs::path& zip)
{
    std::set<std::string> names;
    // With zip as the one format enabled, a file that libarchive cannot open as a zip gives an
    // empty set, which then fails the caller's comparison of names. The set also makes the order
    // of entries irrelevant.
    archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    archive_entry* entry = nullptr;
    if (archive_read_open_filename(reader, zip.c_str(), 10240) == ARCHIVE_OK)
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK)
            names.insert(archive_entry_pathname(entry));
    archive_read_free(reader);
    return names;
}

mode_t currentUmask()
{
    // umask() reports the old mask only by setting a new one, so the mask is 0 for a moment and
    // then put back. It belongs to the whole process: create no files between the two calls.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

class TquzTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, not a pointer to a literal, because mkdtemp() replaces the X's in
        // place.
        char path[] = "/tmp/tquz-test-XXXXXX";
        ASSERT_NE(mkdtemp(path), nullptr);
        root_ = path;
    }
    // remove_all() deletes a link and not its target, so the links that tests plant cannot lead it
    // out of root_.
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(TquzTest, ExtractsInfoZipArchiveOverOldFilesWithoutFollowingLinks)
{
    const fs::path src = root_ / "src";
    writeFile(src / "PACKET.FTI", binaryBytes(70000, 1));
    writeFile(src / "PACKET.INF", "Line one\r\nLine two\r\n");
    writeFile(src / "sub" / "NESTED.TXT", "nested");
    writeFile(src / "SETUID.EXE", "not really");
    // The setuid bit and write permission for everyone go into the archive with the file; the last
    // check of the test wants neither to come out again.
    chmod((src / "SETUID.EXE").c_str(), 04777);
    setMtime(src / "PACKET.FTI", kOldTime);
    // Zipping "." from inside src stores names relative to it, which is what lets the two trees be
    // compared directly at the end.
    ASSERT_EQ(run({"zip", "-q", "-r", (root_ / "pkt.zip").string(), "."}, src.string()).status, 0);

    // An old packet's leftovers: a stale file and links that must be replaced, not written through.
    const fs::path out = root_ / "out";
    writeFile(out / "PACKET.FTI", "stale");
    writeFile(root_ / "outside.txt", "keep");
    writeFile(root_ / "hardlinked.txt", "keep");
    // Opening out/PACKET.INF for writing would follow this link and change outside.txt. The hard
    // link below shares its inode with hardlinked.txt, so even truncating SETUID.EXE in place
    // would change that file. The folder link would send sub/NESTED.TXT into elsewhere.
    fs::create_symlink(root_ / "outside.txt", out / "PACKET.INF");
    fs::create_hard_link(root_ / "hardlinked.txt", out / "SETUID.EXE");
    fs::create_directories(root_ / "elsewhere");
    fs::create_directory_symlink(root_ / "elsewhere", out / "sub");

    const RunResult result = tquz((root_ / "pkt.zip").string(), out.string(), "-o");
    ASSERT_EQ(result.status, 0) << result.err;

    // This also shows that the symlinks are gone: readTree() would give a surviving one as
    // "->target" where src has bytes, and would not look behind the link at sub.
    EXPECT_EQ(readTree(out), readTree(src));
    EXPECT_EQ(readFile(root_ / "outside.txt"), "keep");
    EXPECT_EQ(readFile(root_ / "hardlinked.txt"), "keep");
    EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
    EXPECT_EQ(mtimeOf(out / "PACKET.FTI"), kOldTime);
    struct stat st {};
    ASSERT_EQ(stat((out / "SETUID.EXE").c_str(), &st), 0);
    // The mask 07777 keeps the setuid, setgid and sticky bits in the comparison. With a umask of
    // 022 the expected mode is 0644, with 077 it is 0600.
    EXPECT_EQ(st.st_mode & 07777, 0644 & ~currentUmask());
}

// LHA level-0 header, stored ("-lh0-") data:
//  +0  header size      1  bytes from +2 to the end of the header
//  +1  header checksum  1  sum of those bytes
//  +2  method           5  "-lh0-"
//  +7  packed size      4  u32
// +11  original size    4  u32
// +15  DOS date/time    4  u32
// +19  attribute        1
// +20  level            1  0
// +21  name length      1
// +22  name             n
//  +n  data CRC-16      2  u16
void appendLe(std::string& out, uint32_t value, int bytes)
{
    // Lowest byte first: 0x2A436000 in 4 bytes becomes 00 60 43 2A. Keep bytes at 4 or less, since
    // shifting a 32-bit value by 32 or more is undefined.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint16_t lhaCrc16(const std::string& data)
{
    // Starts from 0 and takes the low bit first, with the reflected polynomial 0xA001. Empty data
    // gives 0, and the single byte 0x01 gives 0xC0C1.
    uint16_t crc = 0;
    for (const unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

std::string lhaArchive(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string out;
    for (const auto& [name, data] : files) {
        // Holds the bytes from +2 onwards. Size and checksum at +0 and +1 describe this part, so
        // they can be computed only once it is complete.
        std::string header = "-lh0-";
        // Stored data is not compressed, so packed and original size are the same number, written
        // twice.
        appendLe(header, static_cast<uint32_t>(data.size()), 4);
        appendLe(header, static_cast<uint32_t>(data.size()), 4);
        // The high half is the date, 0x2A43: year 21 after 1980, month 2, day 3. The low half is
        // the time, 0x6000: hour 12, minute 0, second 0.
        appendLe(header, 0x2A436000, 4);  // 2001-02-03 12:00
        header += '\x20';
        header += '\0';
        header += static_cast<char>(name.size());
        header += name;
        appendLe(header, lhaCrc16(data), 2);
        // Summed after the CRC has been appended, because the checksum covers that field too.
        unsigned sum = 0;
        for (const unsigned char byte : header)
            sum += byte;
        // The size must fit in one byte. The fixed fields take 22 bytes, so "PACKET.DAT" gives 32,
        // and a name may have at most 233 characters.
        out += static_cast<char>(header.size());
        out += static_cast<char>(sum & 0xFF);
        out += header + data;
    }
    // A header size of zero marks the end of the archive.
    out += '\0';
    return out;
}

TEST_F(TquzTest, ExtractsLhaArchive)
{
    const std::vector<std::pair<std::string, std::string>> files = {
        {"PACKET.DAT", binaryBytes(3000, 2)}, {"CONTROL.DAT", "BBS\r\n"}};
    writeFile(root_ / "pkt.lzh", lhaArchive(files));
    // An independent program checks the handmade bytes first, so a mistake in lhaArchive() is not
    // taken for a failure of tquz.
    ASSERT_EQ(run({"lha", "t", (root_ / "pkt.lzh").string()}).status, 0) << "fixture is not valid LHA";

    const RunResult result = tquz((root_ / "pkt.lzh").string(), (root_ / "out").string(), "-o");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readTree(root_ / "out"), (std::map<std::string, std::string>(files.begin(), files.end())));
}

// Relative path -> modification time of every file, for comparing two extractions.
std::map<std::string, time_t> mtimesOf(const fs::path& dir)
{
    // Folders are left out, so extractors may stamp those differently without failing the
    // comparison.
    std::map<std::string, time_t> times;
    for (const auto& item : fs::recursive_directory_iterator(dir))
        if (item.is_regular_file())
            times[fs::relative(item.path(), dir).string()] = mtimeOf(item.path());
    return times;
}

// The archive is built by a function because the cases are created when the tests are registered,
// before SetUp() has made a folder to put it in.
struct UnzipCase {
    const char* name;
    std::function<fs::path(const fs::path& root)> make;
};

// gtest finds this overload by the parameter's type and prints the case name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const UnzipCase& c, std::ostream* out)
{
    *out << c.name;
}

// TquzTest already derives from ::testing::Test, so WithParamInterface is added for the parameter
// alone; TestWithParam would bring in a second Test base.
class SameAsUnzipTest : public TquzTest, public ::testing::WithParamInterface<UnzipCase> {};

TEST_P(SameAsUnzipTest, SameFilesAndTimesAsUnzip)
{
    const fs::path zip = GetParam().make(root_);

    const RunResult result = tquz(zip.string(), (root_ / "tquz").string(), "-o");
    ASSERT_EQ(result.status, 0) << result.err;
    // unzip extracts the same archive into a sibling folder and so supplies the expected result,
    // whatever method the entries are packed with.
    ASSERT_EQ(run({"unzip", "-o", "-qq", zip.string(), "-d", (root_ / "unzip").string()}).status, 0);

    const auto extracted = readTree(root_ / "tquz");
    EXPECT_EQ(extracted.size(), readTree(root_ / "unzip").size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both maps on failure, with
    // megabytes of file contents. The size check above gives a short first hint.
    EXPECT_TRUE(extracted == readTree(root_ / "unzip")) << describeTree(root_ / "tquz");
    EXPECT_EQ(mtimesOf(root_ / "tquz"), mtimesOf(root_ / "unzip"));
}

fs::path infoZipOf(const fs::path& root, const std::map<std::string, std::string>& files,
                   const std::vector<std::string>& options)
{
    for (const auto& [name, bytes] : files) {
        writeFile(root / "src" / name, bytes);
        // Adding the size gives files of different sizes different times, so swapped times show
        // up. The 11 bytes of CONTROL.DAT make an odd second, which a two-second DOS time field
        // cannot hold.
        setMtime(root / "src" / name, kOldTime + static_cast<time_t>(bytes.size()));
    }
    std::vector<std::string> args = {"zip", "-q", "-r"};
    // The options go before the archive name, and an empty list leaves zip at its defaults.
    args.insert(args.end(), options.begin(), options.end());
    args.push_back((root / "pkt.zip").string());
    args.push_back(".");
    // EXPECT and not ASSERT: the fatal macros return without a value, so they cannot be used in a
    // function that returns a path.
    EXPECT_EQ(run(args, (root / "src").string()).status, 0);
    return root / "pkt.zip";
}

// Sizes run from an empty file to 3 MiB (3 << 20 = 3145728 bytes), with one file in a subfolder.
// DamagedArchiveTest names MESSAGES.DAT as the entry to damage, so that key must stay.
const std::map<std::string, std::string> kMixedFiles = {{"MESSAGES.DAT", binaryBytes(3 << 20, 8)},
                                                        {"NOISE.BIN", incompressibleBytes(1500000)},
                                                        {"CONTROL.DAT", "BBS\r\nCity\r\n"},
                                                        {"EMPTY.NDX", ""},
                                                        {"sub/NESTED.TXT", binaryBytes(5000, 9)}};

INSTANTIATE_TEST_SUITE_P(
    Tquz, SameAsUnzipTest,
    ::testing::Values(UnzipCase{"ForgeQwkPacket",
                                [](const fs::path& root) {
                                    // The forge writes this zip itself, so this case covers an
                                    // archive that does not come from Info-ZIP.
                                    tarvelo::forge::RandomOptions options;
                                    options.kind = tarvelo::forge::Kind::Qwk;
                                    options.count = 5000;
                                    tarvelo::forge::writeRandomZip(options, root / "pkt.qwk");
                                    return root / "pkt.qwk";
                                }},
                      UnzipCase{"InfoZipDeflated",
                                [](const fs::path& root) { return infoZipOf(root, kMixedFiles, {}); }},
                      UnzipCase{"InfoZipStored",
                                [](const fs::path& root) { return infoZipOf(root, kMixedFiles, {"-0"}); }},
                      // bzip2 is slow on repetitive bytes, so its files are small.
                      UnzipCase{"InfoZipBzip2",
                                [](const fs::path& root) {
                                    // Both zip and unzip must be built with bzip2 support, or the
                                    // case fails before the results are compared.
                                    return infoZipOf(root,
                                                     {{"MESSAGES.DAT", incompressibleBytes(100000)},
                                                      {"sub/NESTED.TXT", binaryBytes(20000, 9)}},
                                                     {"-Z", "bzip2"});
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged entry fails the run as libarchive reports it, and nothing of the run stays.
class DamagedArchiveTest : public TquzTest, public ::testing::WithParamInterface<std::tuple<Damage, bool>> {};

TEST_P(DamagedArchiveTest, RefusedAndLeavesNothing)
{
    const auto [damage, intoOldFolder] = GetParam();
    const fs::path zip = root_ / "bad.zip";
    // infoZipOf() leaves an intact pkt.zip; its bytes are read back, changed in memory and written
    // to bad.zip, the file that tquz gets.
    writeFile(zip, damaged(readFile(infoZipOf(root_, kMixedFiles, {})), "MESSAGES.DAT", damage));
    const fs::path out = root_ / "out";
    if (intoOldFolder)
        writeFile(out / "OLD.TXT", "not from this packet");
    // readTree() throws on a missing folder, so it runs only when out was made above.
    const auto before = intoOldFolder ? readTree(out) : std::map<std::string, std::string>{};

    const RunResult result = tquz(zip.string(), out.string(), "-o");

    EXPECT_EQ(result.status, 1);
    // Just the start of the message is fixed: the program, the archive's path and the failed step.
    // What follows is left open.
    EXPECT_TRUE(result.err.starts_with("tquz: " + zip.string() + ": cannot read archive")) << result.err;
    if (intoOldFolder) {
        EXPECT_TRUE(readTree(out) == before) << describeTree(out);
    } else {
        // A folder that was not there before the run must be gone again, not merely empty. gtest
        // evaluates the streamed text only on failure, so describeTree() does not throw here when
        // out is missing as it should be.
        EXPECT_FALSE(fs::exists(out)) << describeTree(out);
    }
}

INSTANTIATE_TEST_SUITE_P(Tquz, DamagedArchiveTest,
                         ::testing::Combine(::testing::Values(Damage::Crc, Damage::Data, Damage::SizeTooSmall,
                                                              Damage::Truncated),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // The name needs both parts: four kinds of damage times two folder
                             // states make eight tests, and gtest rejects duplicate names.
                             return std::string(damageName(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "IntoOldFolder" : "IntoNewFolder");
                         });

TEST_F(TquzTest, PacksEveryRegularFileOfFolderForUnzip)
{
    const fs::path rpy = root_ / "ABC.rpy";
    writeFile(rpy / "ABC.NEW", binaryBytes(50000, 3));
    writeFile(rpy / "ABC.UPL", "upl");
    writeFile(rpy / "NOEXT", "no dot in the name");
    writeFile(rpy / "sub" / "SKIPPED.TXT", "a folder is not packed");
    writeFile(root_ / "outside.txt", "not part of the reply");
    // The target is an ordinary file, so packing it by following the link would add a LINK.TXT
    // entry, which the set of names below rules out.
    fs::create_symlink(root_ / "outside.txt", rpy / "LINK.TXT");
    setMtime(rpy / "ABC.NEW", kOldTime);

    const fs::path zip = root_ / "ABC.NEW.zip";
    // "*.*" has to reach tquz as one literal argument. A shell would expand it to several, which
    // is a usage error, and would pass over NOEXT, while here the pattern stands for names without
    // a dot too.
    const RunResult result = tquz(zip.string(), (rpy / "*.*").string(), "-c");
    ASSERT_EQ(result.status, 0) << result.err;

    EXPECT_EQ(run({"unzip", "-t", "-q", zip.string()}).status, 0);
    EXPECT_EQ(zipNames(zip), (std::set<std::string>{"ABC.NEW", "ABC.UPL", "NOEXT"}));
    ASSERT_EQ(run({"unzip", "-q", zip.string(), "-d", (root_ / "ex").string()}).status, 0);
    EXPECT_EQ(readTree(root_ / "ex"), (std::map<std::string, std::string>{{"ABC.NEW", readFile(rpy / "ABC.NEW")},
                                                                          {"ABC.UPL", "upl"},
                                                                          {"NOEXT", "no dot in the name"}}));
    EXPECT_EQ(mtimeOf(root_ / "ex" / "ABC.NEW"), kOldTime);

    // Looks at the folder that holds the archive, since a temporary could be left beside it. The
    // inputs, the finished zip and unzip's own output folder are what may remain.
    std::set<std::string> left;
    for (const auto& item : fs::directory_iterator(root_))
        left.insert(item.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"ABC.rpy", "ABC.NEW.zip", "ex", "outside.txt"})) << "temporary left behind";
}

TEST_F(TquzTest, AddingOneFileReplacesEntryOfSameDosNameAndKeepsOthers)
{
    writeFile(root_ / "old" / "REPLY.MSG", "old reply");
    writeFile(root_ / "old" / "KEEP.DAT", binaryBytes(20000, 4));
    setMtime(root_ / "old" / "KEEP.DAT", kOldTime);
    const fs::path zip = root_ / "REPLY.ZIP";
    ASSERT_EQ(run({"zip", "-q", "-j", zip.string(), (root_ / "old" / "REPLY.MSG").string(),
                   (root_ / "old" / "KEEP.DAT").string()})
                  .status,
              0);
    // The spelling differs in case on purpose: two names to the file system, but one DOS name. The
    // new entry must push out REPLY.MSG and bring its own spelling along.
    writeFile(root_ / "new" / "reply.msg", "new reply");

    const RunResult result = tquz(zip.string(), (root_ / "new" / "reply.msg").string(), "-c");
    ASSERT_EQ(result.status, 0) << result.err;

    EXPECT_EQ(run({"unzip", "-t", "-q", zip.string()}).status, 0);
    EXPECT_EQ(zipNames(zip), (std::set<std::string>{"KEEP.DAT", "reply.msg"}));
    ASSERT_EQ(run({"unzip", "-q", zip.string(), "-d", (root_ / "ex").string()}).status, 0);
    EXPECT_EQ(readFile(root_ / "ex" / "reply.msg"), "new reply");
    EXPECT_EQ(readFile(root_ / "ex" / "KEEP.DAT"), readFile(root_ / "old" / "KEEP.DAT"));
    // The kept entry's time was set before the first zip was made, so it must survive the
    // rewriting of the archive as well as the extraction.
    EXPECT_EQ(mtimeOf(root_ / "ex" / "KEEP.DAT"), kOldTime);
}

// An entry's bytes in a zip as they stand: local header, data, descriptor.
std::string rawEntryBytes(const fs::path& zip, const std::string& name)
{
    const std::string bytes = readFile(zip);
    const int fd = open(zip.c_str(), O_RDONLY | O_CLOEXEC);
    const auto places = tquz::readCentralDirectory(fd, bytes.size());
    std::string raw;
    // An unreadable central directory becomes an empty list, so the loop does nothing and the
    // result is an empty string. It is empty too when the name is not found or entryEnd() gives no
    // end; the caller relies on that.
    for (const auto& place : places.value_or(std::vector<tquz::ZipEntryPlace>{})) {
        const auto end = place.name == name ? tquz::entryEnd(fd, bytes.size(), place) : std::nullopt;
        // entryEnd() gives an offset, not a length: an entry with its header at 100 and its end at
        // 350 yields 250 bytes.
        if (end)
            raw = bytes.substr(place.localHeaderOffset, *end - place.localHeaderOffset);
    }
    close(fd);
    return raw;
}

// Kept entries are copied as they stand, not inflated and deflated again:
// from Info-ZIP's archives and from tquz's own (whose entries end in data
// descriptors). An archive with bytes before it (a self-extractor's stub) is
// packed whole all the same, through libarchive.
TEST_F(TquzTest, KeptEntriesAreCopiedAsTheyStand)
{
    writeFile(root_ / "old" / "KEEP.DAT", binaryBytes(20000, 4));
    writeFile(root_ / "old" / "REPLY.MSG", "old reply");
    setMtime(root_ / "old" / "KEEP.DAT", kOldTime);
    writeFile(root_ / "new" / "REPLY.MSG", "new reply");
    writeFile(root_ / "new" / "MORE.TXT", "more");
    const fs::path infoZip = root_ / "INFOZIP.ZIP";
    ASSERT_EQ(run({"zip", "-q", "-j", infoZip.string(), (root_ / "old" / "KEEP.DAT").string(),
                   (root_ / "old" / "REPLY.MSG").string()})
                  .status,
              0);
    const fs::path own = root_ / "OWN.ZIP";
    ASSERT_EQ(tquz(own.string(), (root_ / "old" / "*.*").string(), "-c").status, 0);
    const fs::path stub = root_ / "STUB.ZIP";
    // The 27 bytes in front shift the whole archive while the offsets recorded in it stay the
    // same: an entry recorded at 0 now begins at 27.
    writeFile(stub, "MZ a self-extractor's stub\n" + readFile(infoZip));

    for (const auto& [zip, copiedAsTheyStand] : {std::pair{infoZip, true}, {own, true}, {stub, false}}) {
        SCOPED_TRACE(zip.filename().string());
        const std::string keptBefore = rawEntryBytes(zip, "KEEP.DAT");
        // Guards the byte comparison below. If rawEntryBytes() found nothing in the first two
        // archives, two empty strings would be compared and prove nothing. For the stub archive,
        // finding nothing is the expected state.
        ASSERT_EQ(keptBefore.empty(), !copiedAsTheyStand);

        const RunResult result = tquz(zip.string(), (root_ / "new" / "*.*").string(), "-c");
        ASSERT_EQ(result.status, 0) << result.err;

        EXPECT_EQ(run({"unzip", "-t", "-q", zip.string()}).status, 0);
        EXPECT_EQ(zipNames(zip), (std::set<std::string>{"KEEP.DAT", "REPLY.MSG", "MORE.TXT"}));
        const fs::path out = root_ / ("ex-" + zip.stem().string());
        ASSERT_EQ(run({"unzip", "-q", zip.string(), "-d", out.string()}).status, 0);
        EXPECT_EQ(readTree(out), (std::map<std::string, std::string>{{"KEEP.DAT", readFile(root_ / "old" / "KEEP.DAT")},
                                                                     {"REPLY.MSG", "new reply"},
                                                                     {"MORE.TXT", "more"}}));
        EXPECT_EQ(mtimeOf(out / "KEEP.DAT"), kOldTime);
        if (copiedAsTheyStand) {
            // Contents and times alone would also match after inflating and deflating again; equal
            // bytes of header, data and descriptor show that the entry was copied.
            EXPECT_EQ(rawEntryBytes(zip, "KEEP.DAT"), keptBefore);
        }
    }
}

struct UnsafeEntry {
    // Kept as a string and not as a path, so names such as "../evil" reach the archive exactly as
    // written here.
    std::string pathname;  // "@" stands for the test's own folder
    mode_t type;
    // Read only when type is AE_IFLNK.
    std::string linkTarget;
};

struct UnsafeCase {
    const char* name;
    std::vector<UnsafeEntry> entries;
};

class UnsafeArchiveTest : public TquzTest, public ::testing::WithParamInterface<UnsafeCase> {
protected:
    std::string expand(const std::string& text) const
    {
        // Only a leading "@" is replaced: with root_ at /tmp/x, "@/work/abs" becomes
        // "/tmp/x/work/abs". The cases cannot hold that path themselves, as they exist before the
        // folder does.
        return text.starts_with("@") ? root_.string() + text.substr(1) : text;
    }

    // Written through libarchive because these entries have no files on disk to be zipped from. An
    // ASSERT that fails in here ends this helper, not the test that called it.
    void writeZip(const fs::path& path, const std::vector<UnsafeEntry>& entries) const
    {
        archive* writer = archive_write_new();
        archive_write_set_format_zip(writer);
        ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
        for (const auto& item : entries) {
            archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, expand(item.pathname).c_str());
            archive_entry_set_filetype(entry, item.type);
            archive_entry_set_perm(entry, 0644);
            const std::string data = item.type == AE_IFREG ? "payload" : "";
            if (item.type == AE_IFLNK)
                archive_entry_set_symlink(entry, expand(item.linkTarget).c_str());
            // The size has to be known before the header is written: 7 bytes for a regular file, 0
            // for folders and links.
            archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
            archive_write_header(writer, entry);
            archive_write_data(writer, data.data(), data.size());
            archive_entry_free(entry);
        }
        // Closing writes the central directory, so the file is not a complete zip before this
        // point.
        archive_write_close(writer);
        archive_write_free(writer);
    }
};

// A safe entry comes first in each archive: refusing must happen before anything is written.
TEST_P(UnsafeArchiveTest, RefusedWholeAndNothingWritten)
{
    std::vector<UnsafeEntry> entries = {{"good.txt", AE_IFREG, ""}};
    entries.insert(entries.end(), GetParam().entries.begin(), GetParam().entries.end());
    // abs must exist, so that a write to "@/work/abs/evil" would succeed if tquz tried it. The
    // extra level "work" keeps escapes inside the snapshot: from work/out, "../evil" lands in work
    // and "sub/../../../tquz-evil" in root_ itself.
    fs::create_directories(root_ / "work" / "abs");
    const fs::path zip = root_ / "work" / "evil.zip";
    writeZip(zip, entries);
    const auto before = readTree(root_);

    const RunResult result = tquz(zip.string(), (root_ / "work" / "out").string(), "-o");

    EXPECT_EQ(result.status, 1);
    // Tells a deliberate refusal from a write that merely failed, since both exit with 1.
    EXPECT_NE(result.err.find("refused"), std::string::npos) << result.err;
    EXPECT_EQ(readTree(root_), before);
    // The "AbsoluteTmp" case aims outside root_, where the snapshot cannot see it, so this path is
    // checked on its own.
    EXPECT_FALSE(fs::exists("/tmp/tquz-evil"));
}

// In "SymlinkThenWriteThroughIt" no name is absolute or contains "..": the second entry leaves the
// folder only through the link made by the first. "SymlinkAlone" wants the link refused even when
// nothing is written through it.
INSTANTIATE_TEST_SUITE_P(
    Tquz, UnsafeArchiveTest,
    ::testing::Values(UnsafeCase{"DotDot", {{"../evil", AE_IFREG, ""}}},
                      UnsafeCase{"DotDotDeeper", {{"sub/../../../tquz-evil", AE_IFREG, ""}}},
                      UnsafeCase{"DotDotFolder", {{"../evildir/", AE_IFDIR, ""}}},
                      UnsafeCase{"Absolute", {{"@/work/abs/evil", AE_IFREG, ""}}},
                      UnsafeCase{"AbsoluteTmp", {{"/tmp/tquz-evil", AE_IFREG, ""}}},
                      UnsafeCase{"SymlinkThenWriteThroughIt",
                                 {{"link", AE_IFLNK, "@/work/abs"}, {"link/evil", AE_IFREG, ""}}},
                      UnsafeCase{"SymlinkAlone", {{"link", AE_IFLNK, "/etc/passwd"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailedPackCase {
    const char* name;
    std::string oldArchive;  // "" = a valid zip made by Info-ZIP
    std::string files;       // relative to the test folder
};

class FailedPackTest : public TquzTest, public ::testing::WithParamInterface<FailedPackCase> {};

TEST_P(FailedPackTest, LeavesOldArchiveUntouched)
{
    // The sources are laid out the same way for each case, so a case needs nothing but its old
    // archive and the path to pack.
    writeFile(root_ / "in" / "NEW.MSG", "new");
    fs::create_directories(root_ / "empty");
    const fs::path zip = root_ / "OLD.ZIP";
    if (GetParam().oldArchive.empty()) {
        writeFile(root_ / "old" / "OLD.MSG", "old");
        ASSERT_EQ(run({"zip", "-q", "-j", zip.string(), (root_ / "old" / "OLD.MSG").string()}).status, 0);
    } else {
        writeFile(zip, GetParam().oldArchive);
    }
    // Covers the whole test folder, so a changed archive, a temporary beside it or a touched
    // source file shows up as a difference.
    const auto before = readTree(root_);

    const RunResult result = tquz(zip.string(), (root_ / GetParam().files).string(), "-c");

    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("tquz: ")) << result.err;
    EXPECT_EQ(readTree(root_), before) << "old archive changed or temporary left behind";
}

INSTANTIATE_TEST_SUITE_P(Tquz, FailedPackTest,
                         ::testing::Values(FailedPackCase{"MissingSourceFile", "", "in/MISSING.MSG"},
                                           FailedPackCase{"MissingSourceFolder", "", "nowhere/*.*"},
                                           FailedPackCase{"EmptySourceFolder", "", "empty/*.*"},
                                           FailedPackCase{"OldArchiveNotZip", "this is no zip file", "in/NEW.MSG"},
                                           FailedPackCase{"OldArchiveTruncated", "PK\x03\x04\x14\0\0\0", "in/NEW.MSG"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TquzTest, BadInvocationsExitWithUsageOrFailure)
{
    writeFile(root_ / "garbage.zip", "garbage, not an archive");
    const std::string garbage = (root_ / "garbage.zip").string();
    const std::string out = (root_ / "out").string();
    // Status 2 goes with calls that do not have three arguments or whose action is unknown, and
    // the message starts with "usage: tquz". Status 1 goes with well-formed calls whose work
    // fails, and the message starts with "tquz: ".
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"no arguments", {}, 2},
        {"archive only", {garbage}, 2},
        {"no action", {garbage, out}, 2},
        {"unknown action", {garbage, out, "-x"}, 2},
        {"action in capitals", {garbage, out, "-O"}, 2},
        {"extra argument", {garbage, out, "-o", "more"}, 2},
        {"missing archive", {(root_ / "none.zip").string(), out, "-o"}, 1},
        {"garbage archive", {garbage, out, "-o"}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {TQUZ_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult result = run(args);
        // A failed check does not stop the loop, so the case name in the message is what tells the
        // runs apart.
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        if (c.status == 2)
            EXPECT_TRUE(result.err.starts_with("usage: tquz")) << c.name;
        else
            EXPECT_TRUE(result.err.starts_with("tquz: ")) << c.name;
    }
    EXPECT_FALSE(fs::exists(out));
}

// The disk runs out while tquz writes: the run fails naming the file and the error,
// and leaves no file of its own behind (the reader would take a zero-filled one for mail).
enum class OutOfSpace { FileSizeLimit, FullTmpfs };
// The values index kJobNames, so both lists must keep the same order; the same holds for
// OutOfSpace and kOutOfSpaceNames.
enum class Job { ExtractIntoNewFolder, ExtractIntoOldFolder, PackNewArchive, PackOverOldArchive };

const char* const kOutOfSpaceNames[] = {"FileSizeLimit", "FullTmpfs"};
const char* const kJobNames[] = {"ExtractIntoNewFolder", "ExtractIntoOldFolder", "PackNewArchive",
                                 "PackOverOldArchive"};

void PrintTo(OutOfSpace kind, std::ostream* out)
{
    *out << kOutOfSpaceNames[static_cast<int>(kind)];
}

void PrintTo(Job job, std::ostream* out)
{
    *out << kJobNames[static_cast<int>(job)];
}

class OutOfSpaceTest : public TquzTest, public ::testing::WithParamInterface<std::tuple<OutOfSpace, Job>> {
protected:
    // Well above both limits of 64 KiB. The file is filled with incompressible bytes, so it
    // overruns them when packed as well as when extracted.
    static constexpr size_t kBigSize = 200 * 1024;

    void SetUp() override
    {
        TquzTest::SetUp();
        // disk_ is where tquz writes its output: the test folder itself, or the tiny tmpfs inside
        // it. The sources stay in root_, so a full tmpfs does not get in the way of making them.
        disk_ = root_;
        if (kind() == OutOfSpace::FullTmpfs) {
            // A skip in SetUp() keeps the test body from running, but TearDown() still runs and
            // removes the folder.
            if (geteuid() != 0)
                GTEST_SKIP() << "mounting a small tmpfs needs root";
            disk_ = root_ / "disk";
            fs::create_directories(disk_);
            if (mount("tquz-test", disk_.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
                GTEST_SKIP() << "cannot mount tmpfs: " << std::strerror(errno);
            // Set only after mount() has succeeded, so that TearDown() does not try to unmount a
            // plain folder.
            mounted_ = true;
        }
    }
    void TearDown() override
    {
        // Must come before the base class removes root_: a folder that is still a mount point
        // cannot be deleted.
        if (mounted_)
            umount(disk_.c_str());
        TquzTest::TearDown();
    }

    OutOfSpace kind() const { return std::get<0>(GetParam()); }
    Job job() const { return std::get<1>(GetParam()); }

    RunResult runTquz(const fs::path& archive, const fs::path& target, const std::string& action) const
    {
        const std::vector<std::string> args = {TQUZ_PATH, archive.string(), target.string(), action};
        // The size limit is imposed on the child process, while the tmpfs is already full-sized
        // trouble by itself and needs no special start.
        return kind() == OutOfSpace::FileSizeLimit ? runWithFileSizeLimit(args, 64 * 1024) : run(args);
    }
    // A write past the file size limit fails with EFBIG, one on a full tmpfs with ENOSPC; the
    // message must carry the system's own text for it.
    std::string expectedError() const { return std::strerror(kind() == OutOfSpace::FileSizeLimit ? EFBIG : ENOSPC); }

    fs::path disk_;
    bool mounted_ = false;
};

TEST_P(OutOfSpaceTest, FailsNamingFileAndLeavesNothingHalfWritten)
{
    // A.TXT is named before the big file and Z.TXT after it, so the failure falls between work
    // already done and work still to do.
    const fs::path src = root_ / "src";
    writeFile(src / "A.TXT", "small file that fits");
    writeFile(src / "BIG.DAT", incompressibleBytes(kBigSize));
    writeFile(src / "Z.TXT", "after the big one");

    const bool extracting = job() == Job::ExtractIntoNewFolder || job() == Job::ExtractIntoOldFolder;
    if (extracting) {
        const fs::path zip = root_ / "pkt.zip";
        ASSERT_EQ(run({"zip", "-q", "-j", zip.string(), (src / "A.TXT").string(), (src / "BIG.DAT").string(),
                       (src / "Z.TXT").string()})
                      .status,
                  0);
        const fs::path out = disk_ / "out";
        if (job() == Job::ExtractIntoOldFolder)
            writeFile(out / "OLD.TXT", "not from this packet");
        const auto before = fs::exists(out) ? readTree(out) : std::map<std::string, std::string>{};

        const RunResult result = runTquz(zip, out, "-o");

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_TRUE(result.err.starts_with("tquz: ")) << result.err;
        // When extracting, the file to be named is the one that could not be written, not the
        // archive it came from.
        EXPECT_NE(result.err.find((out / "BIG.DAT").string()), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(expectedError()), std::string::npos) << result.err;
        // An old folder must hold exactly what it held before, without even the A.TXT that would
        // have fitted. A new folder must be gone altogether.
        if (job() == Job::ExtractIntoOldFolder) {
            EXPECT_TRUE(readTree(out) == before) << "a file of the failed run left behind: " << describeTree(out);
        } else {
            EXPECT_FALSE(fs::exists(out)) << "the failed run left its folder: " << describeTree(out);
        }
        return;
    }

    const fs::path zip = disk_ / "REPLY.ZIP";
    if (job() == Job::PackOverOldArchive) {
        // This archive holds one 20-byte text, so it fits on the tmpfs and is there to be lost if
        // tquz wrote straight over it.
        ASSERT_EQ(run({"zip", "-q", "-j", zip.string(), (src / "A.TXT").string()}).status, 0);
    }
    // Under the file size limit disk_ is root_, so the snapshot takes in the sources too; on the
    // tmpfs it holds the old archive or nothing.
    const auto before = readTree(disk_);

    const RunResult result = runTquz(zip, src / "*.*", "-c");

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(result.err.starts_with("tquz: ")) << result.err;
    // When packing, the file that cannot be written is the archive, so its path is expected here
    // and not that of BIG.DAT.
    EXPECT_NE(result.err.find(zip.string()), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(expectedError()), std::string::npos) << result.err;
    EXPECT_TRUE(readTree(disk_) == before) << "old archive changed or half-written archive left behind: "
                                           << describeTree(disk_);
}

std::string outOfSpaceCaseName(const ::testing::TestParamInfo<std::tuple<OutOfSpace, Job>>& info)
{
    // Joins the two names, for example "FullTmpfsPackNewArchive". gtest accepts letters, digits
    // and underscores here, so the name tables must hold nothing else.
    return std::string(kOutOfSpaceNames[static_cast<int>(std::get<0>(info.param))]) +
           kJobNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Tquz, OutOfSpaceTest,
                         ::testing::Combine(::testing::Values(OutOfSpace::FileSizeLimit, OutOfSpace::FullTmpfs),
                                            ::testing::Values(Job::ExtractIntoNewFolder, Job::ExtractIntoOldFolder,
                                                              Job::PackNewArchive, Job::PackOverOldArchive)),
                         outOfSpaceCaseName);

}  // namespace
