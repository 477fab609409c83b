/*
 * Runs the rebuild as the user sees it: warning, new index files, fresh conversion, then removal
 * of the reading indexes that no longer fit. The order matters, because the conversion has to find
 * the new index files and the old reading indexes may go only once it has succeeded.
 */
#include "qwk/rebuild_command.h"

#include <algorithm>

#include "bluewave/packet_files.h"
#include "platform/files.h"
#include "qwk/index_rebuild.h"
#include "qwk/messages.h"

namespace tarvelo::qwk {

namespace fs = std::filesystem;

namespace {

// Names from the "IDXXXXXX" template: ID, six letters or digits, no extension.
bool isListIndexName(std::string_view name)
{
    // "IDA1B2C3" passes; "ID12.TXT" also has eight characters but fails on its dot.
    constexpr std::size_t kLength = 8;
    if (name.size() != kLength || !startsWithNoCase(name, "ID"))
        return false;
    return std::all_of(name.begin() + 2, name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

} // namespace

void removeReadingIndexes(const fs::path& packetDir)
{
    // Errors are collected and ignored, so one file that can not be removed does not stop the
    // others.
    std::error_code ec;
    if (const auto personal = platform::findNoCase(packetDir, bluewave::kPersonalIdxName))
        fs::remove(*personal, ec);
    for (const std::string& name : platform::findEntries(packetDir, "ID*", platform::EntryKind::File))
        if (isListIndexName(name))
            fs::remove(packetDir / name, ec);
}

RebuildCommandResult rebuildIndices(const ConversionSetup& setup, std::string_view login, std::string_view alias)
{
    RebuildCommandResult result;
    const auto answer = setup.prompter.ask(
        {std::string(text::RebuildWarning), {}, platform::Buttons::YesNo, platform::Icon::Question, 0});
    // Only an explicit No stops the command; every other answer goes on.
    if (answer == platform::Answer::No)
        return result;
    result.ran = true;

    ProgressShown shown(setup.progress);
    // Paces the rebuild alone; the conversion below gets the setup with its original yield.
    PacedYield yield(setup.yield);
    rebuildIndexFiles(setup.packetDir, login, alias, yield, setup.progress);
    setup.progress.setLowerText(text::UpdatingFiles);
    setup.progress.setUpperText("");
    result.conversion = convertQwkPacket(setup);
    // A conversion that stopped wrote nothing: the old files and the
    // windows' list files still belong together.
    if (result.conversion.converted)
        removeReadingIndexes(setup.packetDir);
    return result;
}

} // namespace tarvelo::qwk
