// Runs tquz in-process with a disk that fails where each case says, through the
// program's own seam for disk calls.
#include "command.h"
#include "disk_io.h"
#include "failure.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Names the kind of disk call that is to fail; a run has one such kind at most.
enum class FailAt { Nowhere, Write, Fsync, Close, Rename };

// The disk's state lives in globals because the seam takes plain function pointers.
struct Disk {
    FailAt failAt = FailAt::Nowhere;
    int error = 0;
    size_t byteBudget = 0;       // FailAt::Write: bytes written before the failure
    int failingCall = 1;         // FailAt::Fsync/Close/Rename: which call fails
    // The default sets no limit. A small value makes diskWrite accept a few bytes at a time.
    size_t largestWrite = SIZE_MAX;
    // Counts over the whole run and not per file, so a byte budget can be aimed at a certain file
    // by adding up the sizes of those before it.
    size_t written = 0;
    int calls = 0;
};
Disk disk;

// Counts calls of the chosen kind alone, since the first test ends the condition early for the
// others. Exactly one call fails: with failingCall 3 the first two and the fourth go through.
bool failsNow(FailAt at)
{
    if (disk.failAt != at || ++disk.calls != disk.failingCall)
        return false;
    errno = disk.error;
    return true;
}

// Short writes first, then the error, the way a filling disk behaves.
ssize_t diskWrite(int fd, const void* data, size_t size)
{
    size = std::min(size, disk.largestWrite);
    // With a budget of 50000, a request that would pass it is shortened to what is left, and the
    // next call fails. From then on each write fails, unlike the single failure of failsNow.
    if (disk.failAt == FailAt::Write) {
        if (disk.written >= disk.byteBudget) {
            errno = disk.error;
            return -1;
        }
        size = std::min(size, disk.byteBudget - disk.written);
    }
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote > 0)
        disk.written += static_cast<size_t>(wrote);
    return wrote;
}

int diskFsync(int fd)
{
    return failsNow(FailAt::Fsync) ? -1 : ::fsync(fd);
}

// Like Linux, a failing close still releases the descriptor.
int diskClose(int fd)
{
    if (failsNow(FailAt::Close)) {
        ::close(fd);
        // Set again because the real close may have changed errno.
        errno = disk.error;
        return -1;
    }
    return ::close(fd);
}

int diskRename(const char* from, const char* to)
{
    return failsNow(FailAt::Rename) ? -1 : ::rename(from, to);
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Maps relative paths to file contents, with "/" for a folder, so comparing two trees also notices
// empty folders and leftover files. The folder must exist, or the iterator throws.
std::map<std::string, std::string> readTree(const fs::path& dir)
{
    std::map<std::string, std::string> tree;
    for (const auto& item : fs::recursive_directory_iterator(dir))
        tree[fs::relative(item.path(), dir).string()] = item.is_regular_file() ? readFile(item.path()) : "/";
    return tree;
}

std::string describeTree(const fs::path& dir)
{
    if (!fs::exists(dir))
        return "no folder";
    std::string text;
    for (const auto& [name, bytes] : readTree(dir))
        text += name + " (" + std::to_string(bytes.size()) + " bytes) ";
    return text.empty() ? "empty" : text;
}

// A xorshift generator with a fixed start, so the bytes are the same in each run. They hardly
// shrink when packed, which keeps the packed size close to the given one and lets a byte budget
// land where a case wants it. The start value must not be 0, or the state would stay 0.
std::string incompressibleBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 88172645u;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

// The packet: a small file, one far bigger than any write, and one after it.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"A.TXT", "small file first"}, {"BIG.DAT", incompressibleBytes(100000)}, {"Z.TXT", "the last file"}};
// The sizes of A.TXT and BIG.DAT, so this has to follow any change to the first two entries of
// kFiles.
constexpr size_t kBytesBeforeZ = 16 + 100000;

// Builds the zip with libarchive directly, past the disk calls under test, so making the input
// neither fails nor uses up the budget. A failing ASSERT leaves this helper only, not the test
// that called it.
void writeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& files)
{
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, data] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, data.data(), data.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

struct Result {
    // Stands for no run yet; runCommand overwrites it.
    int status = -1;
    std::string err;
};

class DiskFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char path[] = "/tmp/tquz-disk-test-XXXXXX";
        ASSERT_NE(mkdtemp(path), nullptr);
        root_ = path;
        disk = Disk{};
        // From here on tquz reaches the disk through the four functions above. The state is reset
        // first, so no count is left from an earlier test.
        tquz::diskCalls() = {diskWrite, diskFsync, diskClose, diskRename};
    }
    void TearDown() override
    {
        // The table outlives the fixture, and a later test without this fixture must get the real
        // calls.
        tquz::diskCalls() = {::write, ::fsync, ::close, ::rename};
        fs::remove_all(root_);
    }

    // Runs the command in this process, where the replaced disk calls take effect. The arguments
    // are archive, target and action, without a program name; they are copied because runCommand
    // takes pointers to writable text. Inside this function tquz:: still means the namespace, as
    // lookup before :: ignores functions.
    static Result tquz(const fs::path& archive, const std::string& target, const char* action)
    {
        std::string archiveArg = archive.string();
        std::string targetArg = target;
        std::string actionArg = action;
        char* const args[] = {archiveArg.data(), targetArg.data(), actionArg.data()};
        std::ostringstream err;
        Result result;
        result.status = tquz::runCommand(args, err);
        result.err = err.str();
        return result;
    }

    // The sources of a pack as separate files, and a packet holding them.
    void makeSources()
    {
        for (const auto& [name, data] : kFiles)
            writeFile(root_ / "src" / name, data);
        writeZip(root_ / "pkt.zip", kFiles);
    }

    fs::path root_;
};

struct DiskFailure {
    const char* name;
    FailAt at;
    int error;
    size_t byteBudget;  // FailAt::Write
    int failingCall;    // the others
    std::string file;   // extracting: the file under DIR that the message names
};

// Makes GoogleTest show the case name in its output in place of the raw bytes of the struct.
void PrintTo(const DiskFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

// Leaves the counters alone; they are still 0 from SetUp, because the helpers that prepare files
// do not go through the replaced calls.
void setUpDisk(const DiskFailure& failure)
{
    disk.failAt = failure.at;
    disk.error = failure.error;
    disk.byteBudget = failure.byteBudget;
    disk.failingCall = failure.failingCall;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<DiskFailure, bool>>& info)
{
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "IntoOld" : "IntoNew");
}

class ExtractDiskFailureTest : public DiskFailureTest,
                               public ::testing::WithParamInterface<std::tuple<DiskFailure, bool>> {};

TEST_P(ExtractDiskFailureTest, FailsNamingFileAndRemovesWhatTheRunMade)
{
    const auto& [failure, intoOldFolder] = GetParam();
    makeSources();
    const fs::path out = root_ / "out";
    if (intoOldFolder) {
        writeFile(out / "OLD.TXT", "not from this packet");
        fs::create_directories(out / "OLDDIR");
    }
    // Taken before the run, so the comparison afterwards shows both that old content is still
    // there and that nothing was added.
    const auto before = fs::exists(out) ? readTree(out) : std::map<std::string, std::string>{};
    setUpDisk(failure);

    const Result result = tquz(root_ / "pkt.zip", out.string(), "-o");

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "tquz: " + (out / failure.file).string() + ": cannot write file: " + std::strerror(failure.error) + "\n");
    if (intoOldFolder) {
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the file contents on a
        // failure; describeTree gives names and sizes.
        EXPECT_TRUE(readTree(out) == before) << describeTree(out);
    } else {
        EXPECT_FALSE(fs::exists(out)) << describeTree(out);
    }
}

// Six failures, each into a new and an old folder. A.TXT takes 16 bytes, so a budget of 50000 runs
// out 49984 bytes into BIG.DAT, and kBytesBeforeZ + 3 stops after 3 of the 13 bytes of Z.TXT. The
// fsync and close cases count on one such call per file, in packet order: the third fsync is for
// Z.TXT, the second close for BIG.DAT.
INSTANTIATE_TEST_SUITE_P(
    Tquz, ExtractDiskFailureTest,
    ::testing::Combine(
        ::testing::Values(DiskFailure{"DiskFullAtFirstByte", FailAt::Write, ENOSPC, 0, 0, "A.TXT"},
                          DiskFailure{"DiskFullInsideBigFile", FailAt::Write, ENOSPC, 50000, 0, "BIG.DAT"},
                          DiskFailure{"QuotaInLastFile", FailAt::Write, EDQUOT, kBytesBeforeZ + 3, 0, "Z.TXT"},
                          DiskFailure{"IoErrorInsideBigFile", FailAt::Write, EIO, 70000, 0, "BIG.DAT"},
                          DiskFailure{"FsyncFailsOnLastFile", FailAt::Fsync, EIO, 0, 3, "Z.TXT"},
                          DiskFailure{"CloseFailsOnBigFile", FailAt::Close, ENOSPC, 0, 2, "BIG.DAT"}),
        ::testing::Bool()),
    caseName);

// A folder entry the run makes goes again too, with what the run put in it.
TEST_F(DiskFailureTest, FailedExtractionRemovesFoldersItMade)
{
    writeZip(root_ / "pkt.zip", {{"sub/deeper/A.TXT", "a"}, {"sub/B.TXT", incompressibleBytes(5000)}});
    fs::create_directories(root_ / "out" / "OLDDIR");
    disk.failAt = FailAt::Write;
    disk.error = ENOSPC;
    // A.TXT uses 1 byte, so B.TXT fails after 99. By then sub and sub/deeper exist and have to go
    // again, while OLDDIR was there before.
    disk.byteBudget = 100;

    const Result result = tquz(root_ / "pkt.zip", (root_ / "out").string(), "-o");

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find((root_ / "out" / "sub" / "B.TXT").string()), std::string::npos) << result.err;
    EXPECT_EQ(readTree(root_ / "out"), (std::map<std::string, std::string>{{"OLDDIR", "/"}}));
}

// A file of many chunks is written by a second thread while the next chunk is
// inflated; a write failing there still fails the run, naming the file.
TEST_F(DiskFailureTest, WriteFailingOnTheWritingThreadFailsTheRun)
{
    const std::string messages = incompressibleBytes(3 << 20);
    writeZip(root_ / "pkt.zip", {{"A.TXT", "a"}, {"MESSAGES.DAT", messages}, {"Z.TXT", "z"}});
    const fs::path out = root_ / "out";
    const struct {
        // A.TXT takes the first byte of each budget. The first case therefore fails at the start
        // of MESSAGES.DAT, the second 5 bytes past its first MiB, and the third when a single byte
        // is left to write.
        const char* name;
        size_t byteBudget;
    } cases[] = {{"first chunk", 1}, {"second chunk", 1 + (1 << 20) + 5}, {"last byte", messages.size()}};
    for (const auto& c : cases) {
        // The written count would otherwise carry over from the pass before and exhaust the next
        // budget too early.
        disk = Disk{};
        disk.failAt = FailAt::Write;
        disk.error = ENOSPC;
        disk.byteBudget = c.byteBudget;

        const Result result = tquz(root_ / "pkt.zip", out.string(), "-o");

        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err, "tquz: " + (out / "MESSAGES.DAT").string() + ": cannot write file: " +
                                  std::strerror(ENOSPC) + "\n")
            << c.name;
        // Also the starting point for the next pass, which again extracts into a folder that does
        // not exist.
        EXPECT_FALSE(fs::exists(out)) << c.name << ": " << describeTree(out);
    }
}

// A big file is flushed to the disk in steps while it is still being inflated;
// a flush failing there fails the run as a failing fsync at its end does.
TEST_F(DiskFailureTest, FlushFailingWhileBigFileIsInflatedFailsTheRun)
{
    // 48 MiB of repeating text, big enough to be flushed before its end yet small once packed. The
    // text has 17 characters, so i % 17 never reaches its terminating zero.
    std::string messages(48 << 20, '\0');
    for (size_t i = 0; i < messages.size(); ++i)
        messages[i] = static_cast<char>("QWK message text "[i % 17]);
    writeZip(root_ / "pkt.zip", {{"A.TXT", "a"}, {"MESSAGES.DAT", messages}});
    disk.failAt = FailAt::Fsync;
    disk.error = EIO;
    // The first fsync of the run has to belong to MESSAGES.DAT although A.TXT comes before it in
    // the packet. Syncing A.TXT any earlier would put the wrong name in the message.
    disk.failingCall = 1;

    const Result result = tquz(root_ / "pkt.zip", (root_ / "out").string(), "-o");

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tquz: " + (root_ / "out" / "MESSAGES.DAT").string() + ": cannot write file: " +
                              std::strerror(EIO) + "\n");
    EXPECT_FALSE(fs::exists(root_ / "out")) << describeTree(root_ / "out");
}

class PackDiskFailureTest : public DiskFailureTest,
                            public ::testing::WithParamInterface<std::tuple<DiskFailure, bool>> {};

TEST_P(PackDiskFailureTest, FailsNamingArchiveAndLeavesOldOneUntouched)
{
    const auto& [failure, overOldArchive] = GetParam();
    makeSources();
    const fs::path zip = root_ / "dest" / "REPLY.ZIP";
    fs::create_directories(zip.parent_path());
    if (overOldArchive)
        writeZip(zip, {{"OLD.MSG", "old reply"}});
    // Covers the whole destination folder, so a temporary file left beside the archive fails the
    // test just as a changed archive does.
    const auto before = readTree(zip.parent_path());
    setUpDisk(failure);

    const Result result = tquz(zip, (root_ / "src" / "*.*").string(), "-c");

    EXPECT_EQ(result.status, 1);
    // The rename is the step that puts the new archive in place, so it has its own message;
    // failures before it count as writing.
    const char* what = failure.at == FailAt::Rename ? "cannot replace archive" : "cannot write archive";
    EXPECT_EQ(result.err, "tquz: " + zip.string() + ": " + what + ": " + std::strerror(failure.error) + "\n");
    EXPECT_TRUE(readTree(zip.parent_path()) == before) << describeTree(zip.parent_path());
}

// Packing makes one output file, so the first fsync, close or rename is the one to fail. The file
// field stays empty because the message names the archive. The three sources hold 100029 bytes,
// and 100400 is chosen to pass their packed data and headers, so it must be checked again when
// kFiles changes.
INSTANTIATE_TEST_SUITE_P(
    Tquz, PackDiskFailureTest,
    ::testing::Combine(::testing::Values(DiskFailure{"DiskFullAtFirstByte", FailAt::Write, ENOSPC, 0, 0, ""},
                                         DiskFailure{"DiskFullInsideBigFile", FailAt::Write, ENOSPC, 50000, 0, ""},
                                         // inside the central directory, which only close writes
                                         DiskFailure{"IoErrorNearTheEnd", FailAt::Write, EIO, 100400, 0, ""},
                                         DiskFailure{"FsyncFails", FailAt::Fsync, EIO, 0, 1, ""},
                                         DiskFailure{"CloseFails", FailAt::Close, EDQUOT, 0, 1, ""},
                                         DiskFailure{"RenameFails", FailAt::Rename, EIO, 0, 1, ""}),
                       ::testing::Bool()),
    caseName);

// write() may take fewer bytes than asked without any error; the rest must follow.
TEST_F(DiskFailureTest, ShortWritesLoseNoBytes)
{
    makeSources();
    // Applies to packing and extracting alike, so a loop that ignored the returned count would
    // damage the archive or the files.
    disk.largestWrite = 7;

    const Result packed = tquz(root_ / "new.zip", (root_ / "src" / "*.*").string(), "-c");
    ASSERT_EQ(packed.status, 0) << packed.err;
    const Result extracted = tquz(root_ / "new.zip", (root_ / "out").string(), "-o");
    ASSERT_EQ(extracted.status, 0) << extracted.err;

    EXPECT_EQ(readTree(root_ / "out"), (std::map<std::string, std::string>(kFiles.begin(), kFiles.end())));
}

// /dev/full fails every write with ENOSPC, a real full disk that needs no root.
TEST(DiskWriteTest, FullDeviceFailsNamingFileAndError)
{
    const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/full";
    const std::string data(10000, 'x');
    // writeAll returns the error number itself, while writeAllOrFail below turns the same error
    // into a Failure with path, action and system text.
    EXPECT_EQ(tquz::writeAll(fd, data.data(), data.size()), ENOSPC);
    try {
        tquz::writeAllOrFail(fd, data.data(), data.size(), "/out/BIG.DAT", "cannot write file");
        // Reached only if the call above returned; without this line a missing exception would let
        // the test pass.
        ADD_FAILURE() << "no failure";
    } catch (const tquz::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  std::string("/out/BIG.DAT: cannot write file: ") + std::strerror(ENOSPC));
    }
    close(fd);
}

}  // namespace
