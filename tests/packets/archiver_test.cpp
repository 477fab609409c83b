/*
 * Checks how a command template becomes an argument list, what the user is told when the program
 * is missing or cannot start, and that one archiver operation excludes another. The buildCommand
 * tests run no program; they compare the list it returns and the prompts recorded by the
 * ScriptedPrompter. The later tests go through packFiles, extractInto and runArchiver, which share
 * the process-wide state behind ArchiverSession::busy, so a test must leave that state free for
 * the next one.
 */
#include "packets/archiver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace tarvelo::packets {
namespace {

namespace fs = std::filesystem;
using fixture::ScopedEnv;

constexpr const char* kDir = "/tmp/TQAB12CD";
// blanks, a quote and ';' must all stay inside one argument
constexpr const char* kFile = "/mail/my packets/a b;touch PWNED \"x\".su1";

struct BuildCase {
    const char* name;
    const char* templ;
    const char* programLeaf;
    // The arguments after the program, in order. The whole list is compared, so a word too many
    // fails the case as surely as a missing one.
    std::vector<std::string> rest;
};

class BuildCommand : public ::testing::TestWithParam<BuildCase> {
protected:
    void SetUp() override
    {
        // a program literally named "%f", for the template that starts with it
        const fs::path odd = bin_.write("%f", "#!/bin/sh\n");
        // The program lookup has to find an executable file, so the script needs its execute bit;
        // without it the template that begins with %f would be reported as not found.
        fs::permissions(odd, fs::perms::owner_all);
    }
    testing::TempDir bin_;
    // Built from bin_, so it must stay declared after it. The scratch folder comes first on PATH,
    // and the system folders supply true.
    ScopedEnv path_{"PATH", bin_.path().string() + ":/usr/bin:/bin"};
};

TEST_P(BuildCommand, FillsTheTemplateWordByWord)
{
    testing::ScriptedPrompter prompter;
    const auto argv = buildCommand(GetParam().templ, kDir, kFile, prompter);
    ASSERT_FALSE(argv.empty());
    // The program word comes back as the full path that the lookup found, which is why the
    // expected value is compared with the last path component only.
    EXPECT_TRUE(fs::path(argv.front()).is_absolute());
    EXPECT_EQ(fs::path(argv.front()).filename(), GetParam().programLeaf);
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()), GetParam().rest);
    EXPECT_TRUE(prompter.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Templates, BuildCommand,
    ::testing::Values(
        BuildCase{"NoPlaceholders", "true -x y", "true", {"-x", "y"}},
        BuildCase{"FileAndDir", "true %f %d -o", "true", {kFile, kDir, "-o"}},
        BuildCase{"DirTwiceFirstOnly", "true %d %d", "true", {kDir, "%d"}},
        BuildCase{"FileAtPositionZeroKept", "%f %d", "%f", {kDir}},
        BuildCase{"InsideAWord", "true -d%d \"x %f\"", "true",
                  {std::string("-d") + kDir, std::string("x ") + kFile}},
        BuildCase{"DosProgramName", "TRUE.EXE %f", "true", {kFile}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MissingCase {
    const char* name;
    const char* templ;
    const char* program;
};

class BuildCommandMissingProgram : public ::testing::TestWithParam<MissingCase> {};

TEST_P(BuildCommandMissingProgram, TellsAndGivesNothing)
{
    testing::ScriptedPrompter prompter;
    // The message repeats the program word as the template spells it, extension included; an empty
    // or blank template has no such word and leaves the quotes empty.
    prompter.expect(std::string("Can't Find '") + GetParam().program +
                        "'\r\nCheck your setup and path",
                    platform::Answer::Ok);
    EXPECT_TRUE(buildCommand(GetParam().templ, kDir, kFile, prompter).empty());
    prompter.verify();
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].buttons, platform::Buttons::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, BuildCommandMissingProgram,
    ::testing::Values(MissingCase{"NotOnPath", "NoSuchArchiver.Exe %f %d", "NoSuchArchiver.Exe"},
                      MissingCase{"EmptyTemplate", "", ""},
                      MissingCase{"BlanksOnly", "   ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunArchiver, StartFailureIsToldWithTheStopIcon)
{
    testing::TempDir dir;
    // Executable by its mode but neither a binary nor a script with an interpreter line, so the
    // lookup succeeds and the failure comes at the start itself.
    const fs::path bad = dir.write("notaprogram", "plain text, no interpreter line\n");
    fs::permissions(bad, fs::perms::owner_all);
    testing::ScriptedPrompter prompter;
    platform::NoYield yield;

    EXPECT_EQ(packFiles(bad.string() + " %f %d", dir / "out.zip", "x", prompter, yield),
              ArchiverRun::NotStarted);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, "WinExec Error: Executable file was invalid.");
    EXPECT_EQ(prompter.shown()[0].icon, platform::Icon::Stop);
    EXPECT_FALSE(ArchiverSession::busy());
}

TEST(ArchiverSession, ASecondOperationIsRefusedWhileOneRuns)
{
    testing::TempDir dir;
    testing::ScriptedPrompter prompter;
    platform::NoYield yield;
    {
        // Holds the session until the end of this block, so the calls below meet a running
        // operation without a real archiver having to be slow.
        const ArchiverSession running;
        ASSERT_TRUE(running.acquired());
        EXPECT_TRUE(ArchiverSession::busy());
        const ArchiverSession second;
        EXPECT_FALSE(second.acquired());

        EXPECT_EQ(packFiles("true %f %d", dir / "a.zip", "x", prompter, yield), ArchiverRun::Busy);
        EXPECT_EQ(extractInto("true %f %d", dir / "a.zip", dir.path(), prompter, yield),
                  ArchiverRun::Busy);
        EXPECT_FALSE(runArchiver({"true"}, prompter, yield));
        EXPECT_TRUE(ArchiverSession::busy()); // the refused one did not end it
    }
    EXPECT_FALSE(ArchiverSession::busy());
    EXPECT_TRUE(prompter.shown().empty());
    // The same call that was refused above now runs. The program true ignores its arguments and
    // exits with 0, so Ran here says nothing about an archive being written.
    EXPECT_EQ(packFiles("true %f %d", dir / "a.zip", "x", prompter, yield), ArchiverRun::Ran);
}

} // namespace
} // namespace tarvelo::packets
