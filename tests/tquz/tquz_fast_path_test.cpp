// The fast path for zip entries, in-process: which entries it takes on, and that
// extracting with it gives what libarchive alone gives, files and failures alike.
#include "extract.h"
#include "failure.h"
#include "fast_zip.h"
#include "forge.h"
#include "tquz_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tquz_test;
namespace forge = tarvelo::forge;

// Two parameterised suites share one fixture that builds zips in a temporary folder. A case
// carries a lambda that makes its zip when the test runs. The coverage suite hands a single entry
// straight to FastZip and checks the returned flag and the bytes written. The outcome suite runs
// extractArchive twice on the same zip, once per EntryData mode, and compares the failure text and
// a snapshot of the output tree. Several kinds of archive go through both, so an entry the fast
// path declines is also followed to the end of a whole extraction.
constexpr size_t kMiB = 1 << 20;

// The entry each coverage case is about.
const std::string kSubject = "SUBJECT.DAT";

// GoogleTest makes a new instance per test, so each test has its own folder and the builders can
// use fixed names such as a.zip. The builders are public because the case lambdas reach them from
// outside through a const reference.
class FastPathTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // mkdtemp fills in the X characters in place, so this has to be a writable array, copied
        // to root_ only afterwards.
        char path[] = "/tmp/tquz-fast-test-XXXXXX";
        // A fatal failure here makes GoogleTest skip the test body, so no case runs with an empty
        // root_.
        ASSERT_NE(mkdtemp(path), nullptr);
        root_ = path;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Info-ZIP's zip run in a folder holding files; extra arguments go before the archive.
    fs::path infoZip(const std::string& name, const std::map<std::string, std::string>& files,
                     const std::vector<std::string>& extra = {}) const
    {
        // The source folder lies beside the archive, not around it, so zip never packs its own
        // output: a.zip is made from src-a.zip/.
        const fs::path src = root_ / ("src-" + name);
        for (const auto& [file, bytes] : files)
            writeFile(src / file, bytes);
        // Absolute, because zip runs with src as its working directory and would put a relative
        // name in there.
        const fs::path zip = root_ / name;
        std::vector<std::string> args = {"zip", "-q", "-r"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(zip.string());
        args.push_back(".");
        // ASSERT_* needs a function returning void, so a failed run is only recorded here and the
        // path is returned all the same.
        EXPECT_EQ(run(args, src.string()).status, 0) << "zip failed for " << name;
        return zip;
    }

    // libarchive's writer puts a data descriptor after every deflated entry.
    fs::path libarchiveZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) const
    {
        const fs::path zip = root_ / name;
        archive* writer = archive_write_new();
        archive_write_set_format_zip(writer);
        archive_write_open_filename(writer, zip.c_str());
        // A vector keeps the order and allows a name to occur twice, which NameTwice needs and the
        // map taken by infoZip could not hold.
        for (const auto& [file, data] : files) {
            archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, file.c_str());
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // A fixed time, so the archive does not depend on when the test runs.
            archive_entry_set_mtime(entry, 981201600, 0);
            archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
            archive_write_header(writer, entry);
            archive_write_data(writer, data.data(), data.size());
            archive_entry_free(entry);
        }
        // Closing writes the central directory; until then the file is not a complete zip.
        archive_write_close(writer);
        archive_write_free(writer);
        return zip;
    }

    // kSubject and one more file.
    fs::path plainZip(const std::string& subject, const std::vector<std::string>& extra = {}) const
    {
        // The name is fixed, so call this once per test: zip adds to an archive that already
        // exists instead of starting afresh.
        return infoZip("a.zip", {{kSubject, subject}, {"OTHER.TXT", "other"}}, extra);
    }

    // Puts edited archive bytes in b.zip, leaving the a.zip they came from as it was.
    fs::path rewritten(const std::string& bytes) const
    {
        writeFile(root_ / "b.zip", bytes);
        return root_ / "b.zip";
    }

    const fs::path& root() const { return root_; }

protected:
    fs::path root_;
};

// --- Which entries the fast path takes on --------------------------------------

struct Coverage {
    // Stays false when libarchive cannot open the archive, not only when extract declines the
    // entry.
    bool taken = false;
    std::string bytes;  // what it wrote, when taken
};

// Asks the fast path for kSubject the way extraction does: libarchive names the entry.
Coverage fastPathOn(const fs::path& zip, const fs::path& out)
{
    Coverage coverage;
    tquz::FastZip fast(zip.string());
    archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    archive_entry* entry = nullptr;
    if (archive_read_open_filename(reader, zip.c_str(), 10240) == ARCHIVE_OK) {
        while (archive_read_next_header(reader, &entry) >= ARCHIVE_WARN) {
            // Only the first entry with this name is offered, because the loop breaks after it; in
            // NameTwice the second is not tried.
            if (archive_entry_pathname(entry) != kSubject)
                continue;
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            coverage.taken = fast.extract(entry, fd, out.string());
            // The descriptor is closed here whatever extract returned, and before the file is read
            // back.
            close(fd);
            if (coverage.taken)
                coverage.bytes = readFile(out);
            break;
        }
    }
    // The entry belongs to the reader and goes with it, so it is not freed separately.
    archive_read_free(reader);
    return coverage;
}

// One row of the table. make receives the running test's fixture, so the zip lands in that test's
// folder.
struct CoverageCase {
    const char* name;
    std::function<fs::path(const FastPathTest&)> make;
    bool taken;
    std::string subject;  // the bytes of kSubject
};

// GoogleTest finds this by argument-dependent lookup; without it a parameter would be printed as
// raw bytes.
void PrintTo(const CoverageCase& c, std::ostream* out)
{
    *out << c.name;
}

class FastPathCoverageTest : public FastPathTest, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(FastPathCoverageTest, TakesPlainEntriesAndLeavesTheRestToLibarchive)
{
    const fs::path zip = GetParam().make(*this);

    const Coverage coverage = fastPathOn(zip, root_ / "out.dat");

    EXPECT_EQ(coverage.taken, GetParam().taken);
    // An entry wrongly declined or wrongly taken is already reported above, so the bytes are
    // compared only when both sides say taken.
    if (GetParam().taken && coverage.taken) {
        EXPECT_EQ(coverage.bytes.size(), GetParam().subject.size());
        // EXPECT_EQ would print both strings on a mismatch, here up to 1.5 MiB of binary data.
        EXPECT_TRUE(coverage.bytes == GetParam().subject) << "wrong bytes";
    }
}

// Larger than a chunk, so that writing overlaps inflating.
const std::string kBig = binaryBytes(kMiB + kMiB / 2, 5);
// 1,049,576 bytes: just 1000 past the size that ExactlyOneChunk uses.
const std::string kNoise = incompressibleBytes(kMiB + 1000);
// bzip2 is slow on repetitive bytes.
const std::string kSmall = incompressibleBytes(50000);

// For rows marked false only the refusal is checked; their subject bytes are not compared.
INSTANTIATE_TEST_SUITE_P(
    Tquz, FastPathCoverageTest,
    ::testing::Values(
        CoverageCase{"DeflatedByInfoZip", [](const auto& t) { return t.plainZip(kBig); }, true, kBig},
        CoverageCase{"IncompressibleDeflated", [](const auto& t) { return t.plainZip(kNoise); }, true,
                     kNoise},
        CoverageCase{"StoredByInfoZip", [](const auto& t) { return t.plainZip(kBig, {"-0"}); }, true,
                     kBig},
        CoverageCase{"ExactlyOneChunk",
                     [](const auto& t) { return t.plainZip(binaryBytes(kMiB, 6)); }, true,
                     binaryBytes(kMiB, 6)},
        CoverageCase{"EmptyFile", [](const auto& t) { return t.plainZip(""); }, true, ""},
        CoverageCase{"WithDataDescriptor",
                     [](const auto& t) { return t.libarchiveZip("a.zip", {{"A.TXT", "a"}, {kSubject, kBig}}); }, true,
                     kBig},
        CoverageCase{"ArchiveComment",
                     [](const auto& t) {
                         std::string zip = readFile(t.plainZip(kBig));
                         // The end record holds the comment length in two bytes at offset 20.
                         // rfind takes the last signature, so equal bytes earlier in the data
                         // would not mislead it. The 7 is the length of "comment", appended next.
                         putLe(zip, zip.rfind("PK\5\6") + 20, 7, 2);
                         return t.rewritten(zip + "comment");
                     },
                     true, kBig},
        CoverageCase{"Bzip2", [](const auto& t) { return t.plainZip(kSmall, {"-Z", "bzip2"}); }, false, kSmall},
        CoverageCase{"Zip64", [](const auto& t) { return t.plainZip(kBig, {"-fz"}); }, false, kBig},
        CoverageCase{"Encrypted", [](const auto& t) { return t.plainZip(kBig, {"-P", "secret"}); },
                     false, kBig},
        CoverageCase{"NameTwice",
                     [](const auto& t) { return t.libarchiveZip("a.zip", {{kSubject, "first"}, {kSubject, kBig}}); },
                     false, kBig},
        CoverageCase{"BytesBeforeArchive",
                     [](const auto& t) {
                         // The 502 bytes in front (2 + 500) move the archive but not the offsets
                         // recorded in it, which are now all 502 too low.
                         return t.rewritten("MZ" + std::string(500, 'x') +
                                                                  readFile(t.plainZip(kBig)));
                     },
                     false, kBig},
        CoverageCase{"CrcDamaged",
                     [](const auto& t) {
                         // The same bit is flipped in the local and central headers, so they still
                         // agree and only a CRC computed over the data shows the damage.
                         return t.rewritten(
                                            damaged(readFile(t.plainZip(kBig)), kSubject, Damage::Crc));
                     },
                     false, kBig},
        CoverageCase{"DataDamaged",
                     [](const auto& t) {
                         // One byte halfway through the compressed data changes while the headers
                         // stay right.
                         return t.rewritten(
                                            damaged(readFile(t.plainZip(kBig)), kSubject, Damage::Data));
                     },
                     false, kBig},
        CoverageCase{"StoredDataDamaged",
                     [](const auto& t) {
                         // Stored data has no deflate stream to break and its length is unchanged,
                         // so the CRC is what gives it away.
                         return t.rewritten(
                             damaged(readFile(t.plainZip(kBig, {"-0"})), kSubject, Damage::Data));
                     },
                     false, kBig},
        CoverageCase{"SizeTooSmall",
                     [](const auto& t) {
                         // Both headers promise 1,572,863 bytes, but the stream still inflates to
                         // the 1,572,864 of kBig.
                         return t.rewritten(
                                            damaged(readFile(t.plainZip(kBig)), kSubject,
                                                    Damage::SizeTooSmall));
                     },
                     false, kBig},
        CoverageCase{"DescriptorDisagrees",
                     [](const auto& t) {
                         std::string zip = readFile(t.libarchiveZip("a.zip", {{kSubject, kBig}, {"Z.TXT", "z"}}));
                         const ZipSpots spots = findZipEntry(zip, kSubject);
                         // The descriptor follows the compressed data directly, and 4 skips its
                         // signature. Its CRC now differs from the central directory's, which
                         // still fits the data.
                         zip[spots.data + spots.compressedSize + 4] ^= 1;  // after "PK\7\8": the CRC
                         return t.rewritten(zip);
                     },
                     false, kBig}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The same files and the same failures as libarchive alone -----------------

struct Outcome {
    // Empty means that extraction threw no Failure.
    std::string failure;
    // Relative path -> type, mode, modification time and bytes.
    std::map<std::string, std::string> tree;
};

Outcome extractWith(const fs::path& zip, const fs::path& out, tquz::EntryData entryData)
{
    Outcome outcome;
    // Only tquz::Failure counts as an outcome to compare; an exception of another type leaves this
    // function and fails the test.
    try {
        tquz::extractArchive(zip.string(), out.string(), entryData);
    } catch (const tquz::Failure& failure) {
        outcome.failure = failure.what();
    }
    // Iterating over a missing folder would throw, so a run that left none gets an empty tree.
    if (!fs::exists(out))
        return outcome;
    for (const auto& item : fs::recursive_directory_iterator(out)) {
        struct stat st {};
        // lstat describes a symbolic link itself, not its target.
        lstat(item.path().c_str(), &st);
        // Keys relative to out let trees from two different folders compare equal. Subfolders get
        // an entry too, so their modes and times must match as well.
        std::string& described = outcome.tree[fs::relative(item.path(), out).string()];
        described = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec) + " ";
        if (S_ISREG(st.st_mode))
            described += readFile(item.path());
    }
    return outcome;
}

struct SameOutcomeCase {
    const char* name;
    std::function<fs::path(const FastPathTest&)> make;
    bool succeeds;
};

void PrintTo(const SameOutcomeCase& c, std::ostream* out)
{
    *out << c.name;
}

class FastPathOutcomeTest : public FastPathTest, public ::testing::WithParamInterface<SameOutcomeCase> {};

TEST_P(FastPathOutcomeTest, SameFilesTimesAndFailuresAsLibarchiveAlone)
{
    const fs::path zip = GetParam().make(*this);

    const Outcome fast = extractWith(zip, root_ / "fast", tquz::EntryData::Fast);
    const Outcome reference = extractWith(zip, root_ / "reference", tquz::EntryData::LibarchiveOnly);

    // Comparing with the reference alone would let a case pass when both runs fail alike, so the
    // row states the expected result too.
    EXPECT_EQ(fast.failure.empty(), GetParam().succeeds) << fast.failure;
    EXPECT_EQ(fast.failure, reference.failure);
    EXPECT_EQ(fast.tree.size(), reference.tree.size());
    EXPECT_TRUE(fast.tree == reference.tree) << "the extracted files differ";
    if (!GetParam().succeeds) {
        // The reference tree needs no check of its own, as the two were compared above.
        EXPECT_TRUE(fast.tree.empty()) << "a failed run left files behind";
    }
}

fs::path forgePacket(const FastPathTest& t, forge::Kind kind, std::uint64_t count)
{
    forge::RandomOptions options;
    options.kind = kind;
    options.count = count;
    const fs::path zip = t.root() / "packet.zip";
    forge::writeRandomZip(options, zip);
    return zip;
}

// Archives the coverage suite expects to be declined come back here: NameTwice and
// BytesBeforeArchive must still extract, while the encrypted and damaged ones must fail.
INSTANTIATE_TEST_SUITE_P(
    Tquz, FastPathOutcomeTest,
    ::testing::Values(
        SameOutcomeCase{"ForgeQwkPacket", [](const auto& t) { return forgePacket(t, forge::Kind::Qwk, 3000); }, true},
        SameOutcomeCase{"ForgeBlueWavePacket",
                        [](const auto& t) { return forgePacket(t, forge::Kind::BlueWave, 2000); }, true},
        // -n stores the .TXT files and deflates the rest.
        SameOutcomeCase{"InfoZipStoredAndDeflatedInFolders",
                        [](const auto& t) {
                            // With -r zip also adds entries for sub and sub/deeper, so folders are
                            // part of the comparison.
                            return t.infoZip("a.zip",
                                             {{"BIG.DAT", kBig},
                                              {"NOTES.TXT", binaryBytes(70000, 7)},
                                              {"EMPTY.DAT", ""},
                                              {"sub/deeper/NOISE.DAT", kNoise},
                                              {"sub/READ.TXT", "read me"}},
                                             {"-n", ".TXT"});
                        },
                        true},
        SameOutcomeCase{"Bzip2BesideStored",
                        [](const auto& t) {
                            // SMALL.DAT is packed with bzip2, which the coverage suite expects to
                            // be declined, and A.TXT is stored, so one extraction meets both
                            // kinds.
                            return t.infoZip("a.zip", {{"SMALL.DAT", kSmall}, {"A.TXT", "stored"}},
                                             {"-Z", "bzip2", "-n", ".TXT"});
                        },
                        true},
        SameOutcomeCase{"NameTwice",
                        [](const auto& t) { return t.libarchiveZip("a.zip", {{kSubject, "first"}, {kSubject, kBig}}); },
                        true},
        SameOutcomeCase{"BytesBeforeArchive",
                        [](const auto& t) {
                            return t.rewritten("MZ" + std::string(500, 'x') + readFile(t.plainZip(kBig)));
                        },
                        true},
        SameOutcomeCase{"Encrypted", [](const auto& t) { return t.plainZip(kBig, {"-P", "secret"}); }, false},
        SameOutcomeCase{"CrcDamaged",
                        [](const auto& t) {
                            return t.rewritten(damaged(readFile(t.plainZip(kBig)), kSubject, Damage::Crc));
                        },
                        false},
        SameOutcomeCase{"DataDamaged",
                        [](const auto& t) {
                            return t.rewritten(damaged(readFile(t.plainZip(kBig)), kSubject, Damage::Data));
                        },
                        false},
        SameOutcomeCase{"StoredDataDamaged",
                        [](const auto& t) {
                            return t.rewritten(damaged(readFile(t.plainZip(kBig, {"-0"})), kSubject, Damage::Data));
                        },
                        false},
        SameOutcomeCase{"SizeTooSmall",
                        [](const auto& t) {
                            return t.rewritten(damaged(readFile(t.plainZip(kBig)), kSubject, Damage::SizeTooSmall));
                        },
                        false},
        SameOutcomeCase{"Truncated",
                        [](const auto& t) {
                            // The cut falls halfway through the subject's data, so the central
                            // directory at the end of the file is lost too.
                            return t.rewritten(damaged(readFile(t.plainZip(kBig)), kSubject, Damage::Truncated));
                        },
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
