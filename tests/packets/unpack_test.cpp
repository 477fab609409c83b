/*
 * Drives unpack, startUnpack, packFiles and extractInto with real archivers and with shell scripts
 * that misbehave, then checks the result code, the prompts, the directories under the temporary
 * root and the packet's own bytes. The Unpack fixture keeps this in one scratch folder: a test
 * builds a packet, stores a template or a limit in store_, runs, and inspects current_. Settings
 * must be stored before the unpack starts. A successful unpack leaves in current_ the directory,
 * the two templates, the archive type and a lock that marks the directory as in use.
 */
#include "packets/unpack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/statvfs.h>

#include "packet_fixture.h"
#include "packets/archiver.h"
#include "packets/temp_dirs.h"
#include "packets/unpack_limit.h"
#include "platform/dir_lock.h"
#include "settings/keys.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace tarvelo::packets {
namespace {

namespace fs = std::filesystem;
using fixture::ScopedEnv;

// The notice for a template without a program word. The Arc and Zoo cases get it with default
// settings, so those types have no archiver until one is configured.
const std::string kCantFindNothing = "Can't Find ''\r\nCheck your setup and path";

class Unpack : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a machine without zip
        // reports this one cause and not a series of odd results.
        ASSERT_TRUE(fixture::havePeer("zip"));
        fs::create_directory(tempRoot_);
        fs::permissions(tempRoot_, fs::perms::owner_all);
        store_.set(settings::key::TempDir, tempRoot_.string());
    }

    // A Blue Wave-like packet in its own mail folder, packed with Info-ZIP.
    fs::path makeZipPacket(const std::string& name = "TESTBW.SU1",
                           const std::vector<std::string>& options = {},
                           const std::vector<std::string>& extraFiles = {})
    {
        // A test may put more files into src before this call and name them in extraFiles; files
        // that are not named stay out of the archive, even if an earlier packet left them in src.
        const fs::path src = scratch_.makeDir("src");
        scratch_.write("src/TESTBW.INF", "header");
        scratch_.write("src/TESTBW.DAT", "message text");
        const fs::path mail = scratch_.makeDir("mail");
        std::vector<std::string> argv{"zip", "-q"};
        argv.insert(argv.end(), options.begin(), options.end());
        // Packed under a plain name and renamed afterwards. The rename also leaves no packet.zip
        // behind, which zip would otherwise extend on a second call.
        argv.push_back((mail / "packet.zip").string());
        argv.push_back("TESTBW.INF");
        argv.push_back("TESTBW.DAT");
        argv.insert(argv.end(), extraFiles.begin(), extraFiles.end());
        // Run inside src, so the archive stores bare names such as TESTBW.INF and not the path of
        // the scratch folder.
        fixture::runPeer(argv, src);
        fs::rename(mail / "packet.zip", mail / name);
        return mail / name;
    }

    // An archiver stand-in: $1 is the packet, $2 the packet directory.
    fs::path standIn(const std::string& name, const std::string& body)
    {
        // The numbering holds for templates that end in " %f %d". They must use the full path
        // returned here, because this bin folder is not on PATH. The file name matters too:
        // messages about a failed archiver begin with it.
        const fs::path script = scratch_.write("bin/" + name, "#!/bin/sh\n" + body);
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    // Prompts add up in prompter_ from run to run, so a test that runs more than once and counts
    // them has to call clearShown in between.
    UnpackResult run(const fs::path& packet)
    {
        return unpack(packet, store_, prompter_, yield_, current_);
    }

    // Matches the upper-case prefix alone and does not look at the entry's type. The root must
    // exist, since listing a missing directory throws.
    std::vector<std::string> packetDirsUnder(const fs::path& root) const
    {
        std::vector<std::string> found;
        for (const auto& name : fixture::entriesOf(root))
            if (name.rfind("TQ", 0) == 0)
                found.push_back(name);
        return found;
    }

    // The full contract of a successful unpack. It also demands that nothing has been shown so
    // far, so it cannot follow a step that told the user something unless the prompts were
    // cleared.
    void expectUnpackedUnder(const fs::path& root)
    {
        const fs::path dir = current_.tempDirectory;
        EXPECT_EQ(dir.parent_path(), root);
        EXPECT_TRUE(std::regex_match(dir.filename().string(), std::regex("TQ[A-Z0-9]{6}")))
            << dir;
        // Read with symlink_status, so a link in place of the directory would not pass through its
        // target. The mode must be exactly 0700: other users get no access to the unpacked mail.
        EXPECT_EQ(fs::symlink_status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(testing::readFileBytes(dir / "TESTBW.INF"), "header");
        EXPECT_EQ(testing::readFileBytes(dir / "TESTBW.DAT"), "message text");
        // Must be fatal, because the next line dereferences the lock. It ends this helper only;
        // the calling test goes on.
        ASSERT_TRUE(current_.lock);
        EXPECT_EQ(current_.lock->directory(), dir);
        EXPECT_TRUE(platform::isDirectoryLockedByOther(dir));
        EXPECT_TRUE(prompter_.shown().empty());
    }

    // The order of these members matters. The temporary root and the settings file are built from
    // scratch_, and members are destroyed in reverse, so current_ releases its directory lock
    // before the scratch folder is destroyed.
    testing::TempDir scratch_;
    fs::path tempRoot_ = scratch_ / "temp";
    settings::Store store_ = fixture::storeIn(scratch_);
    testing::ScriptedPrompter prompter_;
    platform::NoYield yield_;
    CurrentPacket current_;
    ScopedEnv path_{"PATH", fixture::pathWithTquz()};
};

TEST_F(Unpack, ZipWithTheDefaultTemplateIntoAFreshPacketDirectory)
{
    const fs::path packet = makeZipPacket();
    ASSERT_EQ(run(packet), UnpackResult::Unpacked);
    expectUnpackedUnder(tempRoot_);
    // The templates are kept with their placeholders, not filled in, so they can be used again
    // later for a reply archive with another path and directory.
    EXPECT_EQ(current_.openCommand, "Tquz.Exe %f %d -o");
    EXPECT_EQ(current_.closeCommand, "Tquz.Exe %f %d -c");
    EXPECT_EQ(current_.archiveType, ArchiveType::Zip);
    // nothing beside the packet
    EXPECT_EQ(fixture::entriesOf(packet.parent_path()), std::vector<std::string>{"TESTBW.SU1"});
}

TEST_F(Unpack, TemplatesAreReadAtTheMomentOfUse)
{
    const fs::path packet = makeZipPacket();
    // The options keep unzip from printing and from asking before it overwrites; a question would
    // have nobody to answer it. The close template is just recorded in this test, not run.
    store_.set(settings::key::OpenZip, "unzip -qq -o %f -d %d");
    store_.set(settings::key::CloseZip, "zip -j %f %d");
    ASSERT_EQ(run(packet), UnpackResult::Unpacked);
    expectUnpackedUnder(tempRoot_);
    EXPECT_EQ(current_.openCommand, "unzip -qq -o %f -d %d");
    EXPECT_EQ(current_.closeCommand, "zip -j %f %d");
}

TEST_F(Unpack, EmptyOrAbsentTempDirMeansTheDefaultRoot)
{
    const fs::path packet = makeZipPacket();
    const fs::path envRoot = scratch_.makeDir("envtemp");
    ScopedEnv temp("TEMP", envRoot.string());
    for (const bool absent : {true, false}) {
        SCOPED_TRACE(absent ? "absent" : "empty");
        // The key is deleted through a second ProfileFile on the same path, so this round passes
        // only if the store notices what changed in the file. With the old value it would still
        // use tempRoot_.
        if (absent)
            ASSERT_TRUE(platform::ProfileFile(store_.file().path()).remove("Paths", "Temp Dir"));
        else
            store_.set(settings::key::TempDir, "");
        ASSERT_EQ(run(packet), UnpackResult::Unpacked);
        // The second round starts while current_ still holds the directory of the first, so it
        // also covers replacing an open packet with a new one.
        expectUnpackedUnder(envRoot);
    }
    EXPECT_TRUE(packetDirsUnder(tempRoot_).empty());
}

// A packet that fails before an archiver starts, described by its first bytes and the open
// template, with the one prompt and the result it must give.
struct NotRunCase {
    const char* name;
    std::string head;         // the packet's bytes
    const char* openZip;      // nullptr: the default
    std::string message;
    platform::Icon icon;
    UnpackResult result;
    bool directoryStays;
};

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second Test base class.
class UnpackWithoutArchiver : public Unpack, public ::testing::WithParamInterface<NotRunCase> {};

TEST_P(UnpackWithoutArchiver, TellsAndLeavesNoUsableDirectory)
{
    const auto& c = GetParam();
    if (c.openZip)
        store_.set(settings::key::OpenZip, c.openZip);
    const fs::path packet = scratch_.write("mail/PACKET.SU1", c.head);

    EXPECT_EQ(run(packet), c.result);
    // Fatal, because the lines below index the first prompt.
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_EQ(prompter_.shown()[0].text, c.message);
    EXPECT_EQ(prompter_.shown()[0].icon, c.icon);
    EXPECT_FALSE(archiverWasRun(c.result));
    // The unknown type leaves one directory under the root and the missing archiver leaves none.
    // In neither case is it handed over in current_.
    EXPECT_EQ(packetDirsUnder(tempRoot_).size(), c.directoryStays ? 1u : 0u);
    EXPECT_FALSE(current_.lock); // what stays is left to the sweep
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackWithoutArchiver,
    ::testing::Values(
        NotRunCase{"ArcHasNoArchiver", "\x1a\x08PACKET", nullptr, kCantFindNothing,
                   platform::Icon::None, UnpackResult::ArchiverNotFound, false},
        NotRunCase{"ZooHasNoArchiver", "ZOO 2.10", nullptr, kCantFindNothing,
                   platform::Icon::None, UnpackResult::ArchiverNotFound, false},
        NotRunCase{"MissingArchiverProgram", std::string("PK\x03\x04", 4),
                   "NoSuchUnzip.Exe %f %d",
                   "Can't Find 'NoSuchUnzip.Exe'\r\nCheck your setup and path",
                   platform::Icon::None, UnpackResult::ArchiverNotFound, false},
        NotRunCase{"UnknownType", "GARBAGE!", nullptr, "Unknown Compression Type",
                   platform::Icon::None, UnpackResult::UnknownType, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder is named: the message alone left the user guessing which
// setting to check.
TEST_F(Unpack, TempRootThatCannotHoldADirectoryIsTold)
{
    const fs::path packet = makeZipPacket();
    // Several levels are missing, and unpack does not create them: a mistyped setting is reported
    // and no new tree appears on the disk.
    const fs::path root = scratch_ / "no" / "such" / "root";
    store_.set(settings::key::TempDir, root.string());
    EXPECT_EQ(run(packet), UnpackResult::NoTempDirectory);
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_EQ(prompter_.shown()[0].text, "Can Not Create Temp Directory\r\n" + root.string());
    EXPECT_EQ(prompter_.shown()[0].icon, platform::Icon::Stop);
    EXPECT_TRUE(current_.tempDirectory.empty());
}

TEST_F(Unpack, ArjPacketWithDebiansArj)
{
    // zip is required by the fixture, but arj is optional, so its absence skips this test and does
    // not fail the suite.
    if (!fixture::havePeer("arj"))
        GTEST_SKIP() << "arj is not installed";
    const fs::path src = scratch_.makeDir("arjsrc");
    scratch_.write("arjsrc/TESTBW.INF", "header");
    scratch_.write("arjsrc/TESTBW.DAT", "message text");
    scratch_.makeDir("mail");
    fixture::runPeer({"arj", "a", "-y", (scratch_ / "mail" / "TESTBW.MO1").string(),
                      "TESTBW.INF", "TESTBW.DAT"},
                     src);

    ASSERT_EQ(run(scratch_ / "mail" / "TESTBW.MO1"), UnpackResult::Unpacked);
    // The extension MO1 says nothing about the format; the type comes from the bytes that arj
    // wrote, and it selects the arj template checked next.
    EXPECT_EQ(current_.archiveType, ArchiveType::Arj);
    EXPECT_EQ(current_.openCommand, "arj.Exe e %f %d");
    expectUnpackedUnder(tempRoot_);
}

// A packet is outside data: whatever it unpacks to, only regular files may
// remain, and nothing outside the packet directory is touched.
TEST_F(Unpack, OnlyRegularFilesRemainAfterAHostileArchive)
{
    const fs::path outside = scratch_.makeDir("outside");
    scratch_.write("outside/KEEP.TXT", "mine");
    scratch_.makeDir("src/SUB");
    scratch_.write("src/SUB/NESTED.TXT", "nested");
    fs::create_directory_symlink(outside, scratch_ / "src" / "LINKDIR");
    fs::create_symlink(outside / "KEEP.TXT", scratch_ / "src" / "LINKFILE");
    // -r takes in the folder SUB with its file, and --symlinks stores the links as links. Without
    // that option zip would store the files they point to and the archive would hold nothing to
    // clean up.
    const fs::path packet =
        makeZipPacket("TESTBW.SU1", {"-r", "--symlinks"}, {"LINKDIR", "LINKFILE", "SUB"});

    // tquz refuses such an archive whole, so nothing is opened; unzip makes
    // the links and the folder, which the clean-up must take away again.
    const struct {
        const char* openZip;
        UnpackResult result;
    } archivers[] = {{"Tquz.Exe %f %d -o", UnpackResult::ArchiverFailed},
                     {"unzip -qq -o %f -d %d", UnpackResult::Unpacked}};
    for (const auto& archiver : archivers) {
        SCOPED_TRACE(archiver.openZip);
        store_.set(settings::key::OpenZip, archiver.openZip);
        ASSERT_EQ(run(packet), archiver.result);
        if (archiver.result == UnpackResult::Unpacked) {
            // symlink_status looks at the entry itself. A check that follows links would accept
            // LINKFILE as a regular file, since its target is one.
            for (const auto& entry : fs::directory_iterator(current_.tempDirectory))
                EXPECT_TRUE(fs::is_regular_file(entry.symlink_status())) << entry.path();
            EXPECT_EQ(testing::readFileBytes(current_.tempDirectory / "TESTBW.INF"), "header");
            EXPECT_TRUE(current_.lock);
        }
        // Checked after both archivers: the links led here, so extraction or clean-up through them
        // would show as a changed or missing KEEP.TXT.
        EXPECT_EQ(fixture::entriesOf(outside), std::vector<std::string>{"KEEP.TXT"});
        EXPECT_EQ(testing::readFileBytes(outside / "KEEP.TXT"), "mine");
    }
}

TEST_F(Unpack, PacketPathWithBlanksQuotesAndSemicolonIsOneArgument)
{
    const fs::path packet = makeZipPacket("my \"best\" packet; touch PWNED.SU1");
    // An empty working folder serves as the detector. If the path ever went through a shell, the
    // part after the semicolon would run as a command and create PWNED.SU1 here.
    const fs::path cwd = scratch_.makeDir("cwd");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(cwd);
    const UnpackResult result = run(packet);
    // The working folder belongs to the whole process, so it is restored before the first
    // assertion that can leave the test.
    fs::current_path(oldCwd);

    ASSERT_EQ(result, UnpackResult::Unpacked);
    expectUnpackedUnder(tempRoot_);
    EXPECT_TRUE(fixture::entriesOf(cwd).empty());
    EXPECT_FALSE(fs::exists(packet.parent_path() / "PWNED.SU1"));
}

TEST_F(Unpack, ASecondUnpackDuringTheArchiverWaitIsRefused)
{
    // Plays the part of a user interface that handles events during the wait and so enters unpack
    // a second time on the same thread.
    struct ReenteringYield : platform::Yield {
        std::function<void()> once;
        void yield() override
        {
            // The function is moved out and cleared before it is called. A yield during the nested
            // call then finds nothing to run, and later yields do not repeat the attempt.
            if (once)
                std::exchange(once, nullptr)();
        }
    } reentering;
    const fs::path packet = makeZipPacket();
    std::optional<UnpackResult> inner;
    CurrentPacket innerCurrent;
    reentering.once = [&] {
        EXPECT_TRUE(ArchiverSession::busy());
        // The nested call gets its own CurrentPacket, so the test can see that a refusal fills in
        // nothing and that the outer unpack's data stays untouched.
        inner = unpack(packet, store_, prompter_, yield_, innerCurrent);
    };

    ASSERT_EQ(unpack(packet, store_, prompter_, reentering, current_), UnpackResult::Unpacked);
    // The nested attempt happens only if the wait yields at least once; without this check a very
    // fast archiver would look like a failed refusal.
    ASSERT_TRUE(inner.has_value()) << "the archiver ended before the first yield";
    EXPECT_EQ(*inner, UnpackResult::Busy);
    EXPECT_TRUE(innerCurrent.tempDirectory.empty());
    EXPECT_EQ(packetDirsUnder(tempRoot_).size(), 1u);
    expectUnpackedUnder(tempRoot_);
    EXPECT_FALSE(ArchiverSession::busy());
}

TEST_F(Unpack, PackedFilesComeBackOutOfTheNewArchive)
{
    ASSERT_EQ(run(makeZipPacket()), UnpackResult::Unpacked);
    const fs::path dir = current_.tempDirectory;
    // Added after the unpack, so finding it in the second directory proves that the archive was
    // made from the directory's present content and not copied from the old packet.
    testing::writeFileBytes(dir / "TESTBW.XTI", "status");
    const fs::path reply = scratch_ / "mail" / "TESTBW.New";

    EXPECT_EQ(packFiles(current_.closeCommand, reply, allFilesPattern(dir), prompter_, yield_),
              ArchiverRun::Ran);
    const fs::path again = scratch_.makeDir("again");
    // extractInto writes into a directory the caller supplies. It makes no packet directory of its
    // own, and the same open template serves a different archive.
    EXPECT_EQ(extractInto(current_.openCommand, reply, again, prompter_, yield_), ArchiverRun::Ran);
    EXPECT_EQ(testing::readFileBytes(again / "TESTBW.XTI"), "status");
    EXPECT_EQ(testing::readFileBytes(again / "TESTBW.DAT"), "message text");
    EXPECT_TRUE(prompter_.shown().empty());
}

// An unpack is clean or it did not happen: a packet whose archiver failed
// must not open with damaged files, nor be deleted when that window closes.
struct FailedCase {
    const char* name;
    std::string standIn;  // script body
    std::string message;
    std::string said{};   // the archiver's last stderr line, told after the sentence
};

// GoogleTest finds this by argument-dependent lookup and prints the case name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const FailedCase& c, std::ostream* os) { *os << c.name; }

class UnpackThatFails : public Unpack, public ::testing::WithParamInterface<FailedCase> {};

TEST_P(UnpackThatFails, OpensNothingAndLeavesThePacketAsItIs)
{
    const fs::path packet = makeZipPacket();
    const std::string bytes = testing::readFileBytes(packet);
    // The script's file name becomes the first word of the expected message, so it must stay
    // badzip as long as the table says so.
    store_.set(settings::key::OpenZip, standIn("badzip", GetParam().standIn).string() + " %f %d");

    const UnpackResult result = run(packet);

    EXPECT_EQ(result, UnpackResult::ArchiverFailed);
    EXPECT_FALSE(archiverWasRun(result));
    ASSERT_EQ(prompter_.shown().size(), 1u);
    // The sentence from the table, a fixed ending, and on a second line what the archiver itself
    // said, if it wrote to stderr.
    EXPECT_EQ(prompter_.shown()[0].text,
              GetParam().message + "; the packet was not opened and is left as it is." +
                  (GetParam().said.empty() ? "" : "\r\n" + GetParam().said));
    EXPECT_EQ(prompter_.shown()[0].icon, platform::Icon::Stop);
    EXPECT_TRUE(packetDirsUnder(tempRoot_).empty());
    EXPECT_TRUE(current_.tempDirectory.empty());
    EXPECT_FALSE(current_.lock);
    EXPECT_EQ(testing::readFileBytes(packet), bytes);
    EXPECT_FALSE(ArchiverSession::busy());
}

// Two kinds of failure are told apart. With a status or a signal the archiver reports the failure
// itself, even if some files were written. In the last two cases it exits with 0, so the files
// must be held against the packet's own list: TESTBW.DAT is absent, or has 7 of its 12 bytes under
// a lower-case name. Of the stderr text the last line that is not empty is told, with the escape
// character turned into a blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackThatFails,
    ::testing::Values(
        FailedCase{"ExitStatusAfterHalfTheFiles", "printf header > \"$2/TESTBW.INF\"\nexit 2\n",
                   "badzip ended with status 2 while unpacking TESTBW.SU1"},
        FailedCase{"ExitStatusInItsOwnWords",
                   "printf 'working\\n' >&2\n"
                   "printf 'badzip: TESTBW.DAT: No space left on device\\033\\n\\n' >&2\nexit 1\n",
                   "badzip ended with status 1 while unpacking TESTBW.SU1",
                   "badzip: TESTBW.DAT: No space left on device "},
        FailedCase{"EndedBySignal", "printf header > \"$2/TESTBW.INF\"\nkill -9 $$\n",
                   "badzip was ended by signal 9 while unpacking TESTBW.SU1"},
        FailedCase{"FileMissing", "printf header > \"$2/TESTBW.INF\"\n",
                   "TESTBW.SU1 did not unpack whole: TESTBW.DAT is missing or not complete"},
        FailedCase{"FileShort",
                   "printf header > \"$2/TESTBW.INF\"\nprintf message > \"$2/testbw.dat\"\n",
                   "TESTBW.SU1 did not unpack whole: TESTBW.DAT is missing or not complete"}),
    [](const auto& info) { return std::string(info.param.name); });

// An earlier reply packet is unpacked into the reply directory: its caller
// must learn that the archiver failed.
TEST_F(Unpack, ExtractIntoReportsAFailedArchiver)
{
    const fs::path packet = makeZipPacket("TESTBW.New");
    const fs::path replies = scratch_.makeDir("replies");
    const std::string templ = standIn("badzip", "exit 3\n").string() + " %f %d";

    EXPECT_EQ(extractInto(templ, packet, replies, prompter_, yield_), ArchiverRun::Failed);
    // The overload that takes the settings must report the failure in the same way; two calls give
    // two prompts. The text ends after the file name, since here no packet was about to be opened.
    EXPECT_EQ(extractInto(templ, packet, replies, store_, prompter_, yield_), ArchiverRun::Failed);
    ASSERT_EQ(prompter_.shown().size(), 2u);
    for (const auto& shown : prompter_.shown()) {
        EXPECT_EQ(shown.text, "badzip ended with status 3 while unpacking TESTBW.New.");
        EXPECT_EQ(shown.icon, platform::Icon::Stop);
    }
}

// The working folder is the mail folder; a file there named like the
// archiver is a download, not the archiver.
TEST_F(Unpack, AnArchiverNamedFileInTheMailFolderNeverRuns)
{
    const fs::path packet = makeZipPacket();
    const fs::path marker = scratch_ / "RAN";
    // Upper case, to match the template's Tquz.Exe where names are compared without regard to
    // case. If the working folder were searched, this script would run and leave the marker.
    const fs::path fake = scratch_.write("mail/TQUZ", "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    fs::permissions(fake, fs::perms::owner_all);
    const fs::path oldCwd = fs::current_path();
    fs::current_path(packet.parent_path());
    const UnpackResult result = run(packet);
    fs::current_path(oldCwd);

    ASSERT_EQ(result, UnpackResult::Unpacked);
    expectUnpackedUnder(tempRoot_);
    EXPECT_FALSE(fs::exists(marker));
}

// A 2 MB file of zeros packs into a few kilobytes: the directory says so
// before anything is written.
TEST_F(Unpack, ZipThatDeclaresMoreThanTheLimitIsRefusedUnrun)
{
    scratch_.write("src/ZEROS.DAT", std::string(2u << 20, '\0'));
    const fs::path packet = makeZipPacket("TESTBW.SU1", {}, {"ZEROS.DAT"});
    // The packed file is far below the 1 MB limit, so a refusal can only come from the unpacked
    // size that the archive's directory declares, which is over 2,097,152 bytes.
    ASSERT_LT(fs::file_size(packet), 100'000u);
    const fs::path marker = scratch_ / "RAN";
    // This script does nothing but leave a marker, which shows whether an archiver was started at
    // all before the refusal.
    store_.set(settings::key::OpenZip,
               standIn("markzip", "touch '" + marker.string() + "'\n").string() + " %f %d");
    store_.set(settings::key::UnpackLimitMB, 1);

    EXPECT_EQ(run(packet), UnpackResult::ArchiverFailed);
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_EQ(prompter_.shown()[0].text,
              "TESTBW.SU1 holds more than 1 MB, the most a packet may unpack to (Packers, "
              "UnpackLimitMB); the packet was not opened and is left as it is.");
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(packetDirsUnder(tempRoot_).empty());

    prompter_.clearShown();
    // With 3 MB, or 3,145,728 bytes, the same packet fits and opens. The real archiver is put back
    // because the marker script would unpack nothing.
    store_.set(settings::key::UnpackLimitMB, 3);
    store_.set(settings::key::OpenZip, "Tquz.Exe %f %d -o");
    EXPECT_EQ(run(packet), UnpackResult::Unpacked);
    EXPECT_EQ(fs::file_size(current_.tempDirectory / "ZEROS.DAT"), 2u << 20);
}

// Whatever the packet declares, or when it declares nothing the reader can
// read, the archiver is stopped once the directory passes the limit, with
// the children it started.
TEST_F(Unpack, ArchiverThatWritesPastTheLimitIsStopped)
{
    const fs::path zip = makeZipPacket();
    // The two leading bytes are enough for the type Arj, but no list of files can be read from the
    // rest. The zip is the opposite case: it declares 18 bytes and the archiver writes far more.
    const fs::path arj = scratch_.write("mail/TESTBW.MO1", std::string("\x60\xea no directory", 15));
    const fs::path pidFile = scratch_ / "writer.pid";
    // The writing is done by a background child while the script itself waits, so ending the
    // script alone would not stop it. At 262,144 bytes a round, the ninth round passes the limit
    // of 2 MB.
    const fs::path flood = standIn(
        "flood", "( while :; do head -c 262144 /dev/zero >> \"$2/BIG\"; done ) &\n"
                 "echo $! > '" + pidFile.string() + "'\nwait\n");
    store_.set(settings::key::OpenZip, flood.string() + " %f %d");
    store_.set(settings::key::OpenArj, flood.string() + " %f %d");
    store_.set(settings::key::UnpackLimitMB, 2);

    for (const fs::path& packet : {zip, arj}) {
        SCOPED_TRACE(packet.filename().string());
        prompter_.clearShown();
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(run(packet), UnpackResult::ArchiverFailed);
        // The script would write without end, so finishing at all depends on the stop; the
        // generous bound allows for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
        ASSERT_EQ(prompter_.shown().size(), 1u);
        EXPECT_EQ(prompter_.shown()[0].text,
                  packet.filename().string() +
                      " holds more than 2 MB, the most a packet may unpack to (Packers, "
                      "UnpackLimitMB); the packet was not opened and is left as it is.");
        EXPECT_TRUE(packetDirsUnder(tempRoot_).empty());
        // the writer is gone: nothing grows in the temporary root any more
        const auto total = bytesUnder(tempRoot_);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(bytesUnder(tempRoot_), total);
    }
}

// The command-line packet starts unpacking before the window exists; the
// open then waits for that run as for its own.
TEST_F(Unpack, EarlyUnpackIsTakenOverByTheOpen)
{
    const fs::path packet = makeZipPacket();
    auto early = startUnpack(packet, store_);
    ASSERT_TRUE(early);
    // startUnpack has already made the packet directory when it returns. The count is still one
    // after the open, which shows that the run was continued and not started afresh.
    EXPECT_EQ(packetDirsUnder(tempRoot_).size(), 1u);

    ASSERT_EQ(unpack(packet, store_, prompter_, yield_, current_, std::move(early)), UnpackResult::Unpacked);
    expectUnpackedUnder(tempRoot_);
    EXPECT_EQ(packetDirsUnder(tempRoot_).size(), 1u);
    EXPECT_EQ(current_.openCommand, "Tquz.Exe %f %d -o");
    EXPECT_EQ(current_.closeCommand, "Tquz.Exe %f %d -c");
    EXPECT_EQ(current_.archiveType, ArchiveType::Zip);
    EXPECT_FALSE(ArchiverSession::busy());
}

// An early unpack nobody takes (another packet is opened, or the program
// ends first) leaves no directory and no archiver behind.
TEST_F(Unpack, EarlyUnpackNotTakenLeavesNothing)
{
    const fs::path packet = makeZipPacket();
    const fs::path pidFile = scratch_ / "archiver.pid";
    // Same bytes under another path: equal content must not make unpack take the early run for
    // this packet's own.
    const fs::path other = scratch_.write("other/OTHER.SU1", testing::readFileBytes(packet));
    // The script records its process id and then waits for a child that sleeps for a minute, so it
    // is certainly still running when the early unpack is given up.
    store_.set(settings::key::OpenZip,
               standIn("slowzip", "echo $$ > '" + pidFile.string() + "'\nsleep 60 &\nwait\n").string() +
                   " %f %d");
    // The dropped case must come first, because the other one replaces the slow template and
    // startUnpack needs it in both rounds.
    for (const bool openAnother : {false, true}) {
        SCOPED_TRACE(openAnother ? "another packet opened" : "dropped");
        // Otherwise the loop below would accept the file of the previous round and the test would
        // look for a process that has already ended.
        fs::remove(pidFile);
        auto early = startUnpack(packet, store_);
        ASSERT_TRUE(early);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The shell creates the file before echo writes to it, so existence alone could yield an
        // empty text, which std::stoi rejects by throwing.
        while (!(fs::exists(pidFile) && fs::file_size(pidFile) > 0) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const pid_t archiver = std::stoi(testing::readFileBytes(pidFile));
        if (openAnother) {
            store_.set(settings::key::OpenZip, "Tquz.Exe %f %d -o");
            ASSERT_EQ(unpack(other, store_, prompter_, yield_, current_, std::move(early)),
                      UnpackResult::Unpacked);
            expectUnpackedUnder(tempRoot_);
            // One directory is left and it is the one just opened, so the directory of the early
            // run was removed although a different packet succeeded.
            EXPECT_EQ(packetDirsUnder(tempRoot_),
                      std::vector<std::string>{current_.tempDirectory.filename().string()});
        } else {
            early.reset();
            EXPECT_TRUE(packetDirsUnder(tempRoot_).empty());
        }
        // reaped: no such process, or at most a zombie of a container's init
        std::ifstream stat("/proc/" + std::to_string(archiver) + "/stat");
        std::string pidText, comm, state;
        // The fields are the process id, the name in parentheses and the state. If the process is
        // gone the file cannot be opened, the extraction fails and the condition holds.
        EXPECT_TRUE(!(stat >> pidText >> comm >> state) || state == "Z") << state;
    }
}

// Before its wait begins, an early archiver is held to the limit all the same.
TEST_F(Unpack, EarlyArchiverThatWritesPastTheLimitIsStopped)
{
    const fs::path packet = makeZipPacket();
    const fs::path pidFile = scratch_ / "flood.pid";
    const fs::path flood = standIn(
        "flood", "echo $$ > '" + pidFile.string() +
                     "'\nwhile :; do head -c 262144 /dev/zero >> \"$2/BIG\"; done\n");
    store_.set(settings::key::OpenZip, flood.string() + " %f %d");
    store_.set(settings::key::UnpackLimitMB, 2);

    auto early = startUnpack(packet, store_);
    ASSERT_TRUE(early);
    // Nobody waits, yet the archiver is killed: it lingers unreaped until
    // the open's wait.
    const auto stateOf = [&] {
        std::ifstream stat("/proc/" + std::to_string(std::stoi(testing::readFileBytes(pidFile))) + "/stat");
        std::string pidText, comm, state;
        stat >> pidText >> comm >> state;
        return state;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The order of the conditions matters: stateOf reads the process id from the file and throws
    // while that is missing or empty. State Z means killed but not yet waited for.
    while (!(fs::exists(pidFile) && fs::file_size(pidFile) > 0 && stateOf() == "Z") &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stateOf(), "Z");
    // Stopping does not clean up. The oversized files stay until the open takes the early run over
    // and removes the directory.
    EXPECT_GT(bytesUnder(tempRoot_), 2u << 20);

    EXPECT_EQ(unpack(packet, store_, prompter_, yield_, current_, std::move(early)),
              UnpackResult::ArchiverFailed);
    // One prompt in total, so the stop itself was silent and the user hears of it when the packet
    // is opened.
    ASSERT_EQ(prompter_.shown().size(), 1u);
    EXPECT_EQ(prompter_.shown()[0].text,
              "TESTBW.SU1 holds more than 2 MB, the most a packet may unpack to (Packers, "
              "UnpackLimitMB); the packet was not opened and is left as it is.");
    EXPECT_TRUE(packetDirsUnder(tempRoot_).empty());
}

// Where unpack would tell the user something, nothing starts early and
// nothing is told: the open, run later, does the steps again and tells.
TEST_F(Unpack, NothingStartsEarlyWhereTheOpenWouldTell)
{
    const fs::path marker = scratch_ / "RAN";
    scratch_.write("src/ZEROS.DAT", std::string(2u << 20, '\0'));
    const fs::path big = makeZipPacket("BIG.SU1", {}, {"ZEROS.DAT"});
    // ZEROS.DAT still lies in src but is not named here, so this packet holds the two small files
    // and stays under the limits used below.
    const fs::path zip = makeZipPacket();
    const fs::path unknown = scratch_.write("mail/PACKET.SU1", "GARBAGE!");
    const std::string marking = standIn("markzip", "touch '" + marker.string() + "'\n").string() + " %f %d";
    struct Case {
        const char* name;
        fs::path packet;
        std::string openZip;
        int limitMB;
        std::string tempDir;
    };
    // Each row has a single obstacle and is otherwise in order, so a refusal can be traced to it.
    // A limit of 0 stands for the default and does not get in the way of these small packets.
    const Case cases[] = {
        {"unknown type", unknown, marking, 0, tempRoot_.string()},
        {"program missing", zip, "NoSuchUnzip.Exe %f %d", 0, tempRoot_.string()},
        {"declared over the limit", big, marking, 1, tempRoot_.string()},
        {"no temporary directory", zip, marking, 0, (scratch_ / "no/such/root").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_.set(settings::key::OpenZip, c.openZip);
        store_.set(settings::key::UnpackLimitMB, c.limitMB);
        store_.set(settings::key::TempDir, c.tempDir);
        // The refusal is an empty result without a reason; the caller learns the reason from the
        // later unpack, which repeats the checks.
        EXPECT_FALSE(startUnpack(c.packet, store_));
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_TRUE(packetDirsUnder(tempRoot_).empty());
    }
    EXPECT_TRUE(prompter_.shown().empty());
}

TEST(UnpackLimit, SettingOrDefaultNeverMoreThanTheFreeSpace)
{
    testing::TempDir dir;
    struct statvfs st {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &st), 0);
    // The blocks available to an ordinary user times their unit size. The first factor is widened
    // first so that the product is computed in 64 bits.
    const std::uint64_t free = std::uint64_t{st.f_bavail} * st.f_frsize;
    ASSERT_GT(free, 8u << 20);

    // 1 gives 1,048,576 bytes, while zero and negative settings give the default of 4096 MB. That
    // is 2 to the power of 32, one more than 32 bits can hold, hence the ull suffix.
    const struct {
        int megabytes;
        std::uint64_t bytes;
    } small[] = {{1, 1u << 20}, {0, 4096ull << 20}, {-5, 4096ull << 20}};
    for (const auto& c : small) {
        // On a disk with less free space than the expected limit, the free space would be the
        // answer, so the row cannot be checked there.
        if (c.bytes >= free)
            continue;
        const UnpackLimit limit = unpackLimit(c.megabytes, dir.path());
        EXPECT_EQ(limit.bytes, c.bytes) << c.megabytes;
        EXPECT_FALSE(limit.isFreeSpace);
    }
    // The largest int in megabytes is about 2 to the power of 51 bytes, which fits in 64 bits but
    // exceeds the free space of ordinary disks, so the free space takes over.
    const UnpackLimit huge = unpackLimit(std::numeric_limits<int>::max(), dir.path());
    EXPECT_TRUE(huge.isFreeSpace);
    // Free space changes while other programs write, so the second measurement is held to between
    // half and double the first and not to equality.
    EXPECT_GT(huge.bytes, free / 2);
    EXPECT_LT(huge.bytes, free * 2);
}

// Cancels the wait once the stand-in has started writing.
struct CancelWhenFileAppears final : platform::CancellableYield {
    // Has to be set before the wait begins: an empty path does not exist, and the wait would then
    // not be cancelled.
    fs::path file;
    void yield() override {}
    bool cancelRequested() override { return fs::exists(file); }
};

TEST_F(Unpack, CancelledUnpackLeavesNothingAndThePacketAsItIs)
{
    const fs::path packet = makeZipPacket();
    const std::string bytes = testing::readFileBytes(packet);
    CancelWhenFileAppears cancelling;
    cancelling.file = scratch_ / "STARTED";
    // The header is written before the marker file, so at the moment of cancelling there is
    // already a partly unpacked directory to remove. The sleeping child makes sure the script does
    // not end by itself first.
    store_.set(settings::key::OpenZip,
               standIn("slowzip", "printf header > \"$2/TESTBW.INF\"\ntouch '" +
                                      cancelling.file.string() + "'\nsleep 60 &\nwait\n")
                       .string() +
                   " %f %d");

    const auto before = std::chrono::steady_clock::now();
    const UnpackResult result = unpack(packet, store_, prompter_, cancelling, current_);

    EXPECT_EQ(result, UnpackResult::Cancelled);
    EXPECT_FALSE(archiverWasRun(result));
    // Well below the 60 seconds of the sleeping child, so the bound shows that the archiver was
    // ended and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    // The user asked for the cancel, so nothing is told; the result code alone carries it.
    EXPECT_TRUE(prompter_.shown().empty());
    EXPECT_TRUE(packetDirsUnder(tempRoot_).empty());
    EXPECT_FALSE(current_.lock);
    EXPECT_EQ(testing::readFileBytes(packet), bytes);
    EXPECT_EQ(fixture::entriesOf(packet.parent_path()), std::vector<std::string>{"TESTBW.SU1"});
}

TEST_F(Unpack, CancelledPackLeavesTheOldArchive)
{
    const fs::path packet = makeZipPacket();
    const std::string bytes = testing::readFileBytes(packet);
    CancelWhenFileAppears cancelling;
    cancelling.file = scratch_ / "STARTED";
    const fs::path slowPack = standIn(
        "slowpack", "touch '" + cancelling.file.string() + "'\nsleep 60 &\nwait\n");

    // The existing packet is the target of this pack. A cancelled run must leave it byte for byte
    // as it was, which is compared below.
    EXPECT_EQ(packFiles(slowPack.string() + " %f %d", packet, "x", prompter_, cancelling),
              ArchiverRun::Cancelled);
    // The marker from the first call still exists, so this wait is cancelled as soon as it asks.
    // The packet is now the source, and the same script serves as the unpacker.
    EXPECT_EQ(extractInto(slowPack.string() + " %f %d", packet, scratch_.makeDir("out"),
                          prompter_, cancelling),
              ArchiverRun::Cancelled);
    EXPECT_TRUE(prompter_.shown().empty());
    EXPECT_EQ(testing::readFileBytes(packet), bytes);
    // A cancelled operation must give up the session as well, or later operations would be refused
    // as busy.
    EXPECT_FALSE(ArchiverSession::busy());
}

} // namespace
} // namespace tarvelo::packets
