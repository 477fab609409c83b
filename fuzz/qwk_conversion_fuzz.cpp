// A whole QWK conversion over a garbage packet directory, then the Blue Wave
// set it wrote read back, then the message file imported as a QWK reply file.
// Input: CONTROL.DAT, MESSAGES.DAT, 001.NDX, PERSONAL.NDX, separated by
// kFileSeparator; without an index part the index rebuild runs first.
// Every .FTI text must lie inside MESSAGES.DAT, and the .FTI must hold the
// messages the conversion counted.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bluewave/packet_files.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "qwk/conversion.h"
#include "qwk/progress.h"
#include "qwk/reply_import.h"
#include "settings/settings.h"

namespace {

using namespace tarvelo;
namespace fs = std::filesystem;

class NoPrompter final : public platform::Prompter {
public:
    platform::Answer ask(const platform::Message& message) override
    {
        return message.buttons == platform::Buttons::Ok ? platform::Answer::Ok : platform::Answer::No;
    }
};

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "qwk_conversion: %s\n", what.c_str());
    std::abort();
}

// Enough to see every record of any input up to -max_len.
constexpr std::uint64_t kMaxRecordsChecked = 100000;

void checkOutput(const fs::path& dir, const qwk::ConversionResult& result)
{
    const std::string& id = result.packetId;
    if (const auto inf = bluewave::readInf(bluewave::packetFile(dir, id, ".Inf")))
        for (const bluewave::InfArea& area : inf->areas)
            fuzz::keep(area.title());
    for (const bluewave::MixRecord& m : bluewave::readMix(bluewave::packetFile(dir, id, ".Mix")))
        fuzz::keep(m.total());

    const fs::path fti = bluewave::packetFile(dir, id, ".Fti");
    const std::uint64_t records = bluewave::ftiRecordCount(fti);
    if (records != result.messages)
        fail("the .FTI holds " + std::to_string(records) + " records for " +
             std::to_string(result.messages) + " messages");
    const std::uint64_t messagesSize = platform::fileSize(dir / "MESSAGES.DAT");
    for (std::uint64_t i = 0; i < records && i < kMaxRecordsChecked; ++i) {
        const auto record = bluewave::readFti(fti, i * bluewave::FtiRecord::kSize);
        if (!record)
            fail("a counted .FTI record does not read");
        if (std::uint64_t{record->textOffset()} + record->textLength() > messagesSize)
            fail("an .FTI text runs past the end of MESSAGES.DAT");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path root = fuzz::freshDir("qwk");
    const fs::path dir = root / "packet";
    const fs::path temp = root / "temp";
    fs::create_directory(dir);
    fs::create_directory(temp);
    fuzz::writeFile(root / "TARVELO.INI", "[Paths]\nTemp Dir=" + temp.native() + "\n");

    const auto parts = fuzz::splitParts(fuzz::asText(data, size), 4);
    const char* const names[] = {"CONTROL.DAT", "MESSAGES.DAT", "001.NDX", "PERSONAL.NDX"};
    for (std::size_t i = 0; i < parts.size(); ++i)
        fuzz::writeFile(dir / names[i], parts[i]);

    const settings::Store store{platform::ProfileFile(root / "TARVELO.INI")};
    NoPrompter prompter;
    platform::NoYield yield;
    qwk::NoProgress progress;
    const qwk::ConversionResult result = qwk::convertQwkPacket({dir, store, prompter, yield, progress});
    if (result.converted)
        checkOutput(dir, result);

    const fs::path replies = root / "replies";
    fs::create_directory(replies);
    fuzz::keep(qwk::importQwkReplyFile(dir / "MESSAGES.DAT", replies, "FUZZ", bluewave::InfHeader{}));
    return 0;
}
