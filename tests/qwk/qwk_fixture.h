/*
 * Gives the QWK tests a scratch packet, the settings and services a conversion needs, and readers
 * for what it writes. A test builds a forge packet from smallPacket and message, puts it on disk
 * with writePacket, runs convert and then looks at the .Fti, .Mix or .Inf records. Conversion,
 * prompter and progress recorder work on the same members, so what one call leaves behind is seen
 * by the next in that test. A derived fixture with its own SetUp has to call QwkTest::SetUp first,
 * which names the temporary root in the settings.
 */
#pragma once
// Shared helpers of the QWK tests: a packet directory and a temporary root
// in a scratch folder, a settings file there, forge packets, record readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/packet_files.h"
#include "forge.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/prompter.h"
#include "qwk/conversion.h"
#include "qwk/progress.h"
#include "settings/keys.h"
#include "settings/settings.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace tarvelo::qwk::fixture {

namespace fs = std::filesystem;

// Keeps every text the progress window was given.
class RecordingProgress final : public Progress {
public:
    void show() override { ++shown; }
    void hide() override { ++hidden; }
    // The text is copied into a string, since a view need not outlive the call. The order of the
    // calls is kept, so front and back are the first and last text shown.
    void setUpperText(std::string_view text) override { upper.emplace_back(text); }
    void setLowerText(std::string_view text) override { lower.emplace_back(text); }

    // Counters rather than flags, so a window opened twice does not pass for one opened once.
    int shown = 0;
    int hidden = 0;
    std::vector<std::string> upper;
    std::vector<std::string> lower;
};

inline forge::Message message(std::string area, std::string to, std::string subject, std::string text = "Hello")
{
    forge::Message m;
    m.area = std::move(area);
    m.from = "Sam Sysop";
    m.to = std::move(to);
    m.subject = std::move(subject);
    // A fixed date, so building the same packet twice gives the same time fields and files can be
    // compared byte by byte.
    m.date = {2024, 3, 10, 9, 30, 0};
    m.text = std::move(text);
    return m;
}

// A small board: areas 1, 3, 7 and 12; messages as the test adds them.
inline forge::Packet smallPacket()
{
    forge::Packet p;
    p.kind = forge::Kind::Qwk;
    p.id = "TESTQWK";
    p.board = "The Test Board";
    p.sysop = "Sam Sysop";
    p.login = "John Doe";
    p.city = "Springfield";
    p.phone = "555-0100";
    p.readerFiles = {"WELCOME", "NEWS", "GOODBYE"};
    // Tests address the converted areas by position, 0 for area 1 up to 3 for area 12, so new
    // areas belong at the end.
    p.areas = {{"1", "", "General", forge::kAreaScan, 0},
               {"3", "", "Three", forge::kAreaScan, 0},
               {"7", "", "Seven", forge::kAreaScan, 0},
               {"12", "", "Quiet", forge::kAreaScan, 0}};
    return p;
}

class QwkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Replaces the mode of the folder by full rights for the owner and none for others.
        fs::permissions(tempRoot_, fs::perms::owner_all);
        store_.set(settings::key::TempDir, tempRoot_.string());
    }

    void writePacket(const forge::Packet& packet) { forge::writeUnpacked(packet, packetDir_); }

    // Built anew on each call from the fixture's members, so settings changed and answers scripted
    // beforehand reach the next conversion.
    ConversionSetup setup() { return {packetDir_, store_, prompter_, yield_, progress_}; }
    ConversionResult convert() { return convertQwkPacket(setup()); }

    fs::path packetFile(std::string_view ext) const
    {
        // The id is the one smallPacket sets. Tests that change it have to use the readers below
        // with their own id.
        return bluewave::packetFile(packetDir_, "TESTQWK", ext);
    }

    std::vector<bluewave::FtiRecord> ftiRecords(std::string_view id = "TESTQWK") const
    {
        std::vector<bluewave::FtiRecord> out;
        const fs::path fti = bluewave::packetFile(packetDir_, id, ".Fti");
        for (std::uint64_t i = 0; i < bluewave::ftiRecordCount(fti); ++i)
            out.push_back(*bluewave::readFti(fti, i * bluewave::FtiRecord::kSize));
        return out;
    }

    std::vector<std::string> mixAreas(std::string_view id = "TESTQWK") const
    {
        std::vector<std::string> out;
        for (const auto& m : bluewave::readMix(bluewave::packetFile(packetDir_, id, ".Mix")))
            out.push_back(m.areaNumber());
        return out;
    }

    void removeIndexFiles() const
    {
        // The pattern takes in PERSONAL.NDX along with the files of the conferences.
        for (const auto& name : platform::findEntries(packetDir_, "*.NDX", platform::EntryKind::File))
            fs::remove(packetDir_ / name);
    }

    // Has to stay the first member: the folders and the settings file below are set up from it in
    // order of declaration, and it is destroyed after them.
    testing::TempDir scratch_;
    fs::path packetDir_ = scratch_.makeDir("packet");
    fs::path tempRoot_ = scratch_.makeDir("temp");
    settings::Store store_{platform::ProfileFile(scratch_ / "TARVELO.INI")};
    testing::ScriptedPrompter prompter_;
    platform::NoYield yield_;
    RecordingProgress progress_;
};

} // namespace tarvelo::qwk::fixture

namespace tarvelo::qwk::fixture {

// Names of the entries of dir, sorted.
inline std::vector<std::string> entriesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    // A directory iterator promises no order, so without sorting two listings of the same
    // directory could differ.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace tarvelo::qwk::fixture
