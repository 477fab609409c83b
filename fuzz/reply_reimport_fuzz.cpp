// Taking over an earlier Blue Wave reply packet (File New, Reply Handling
// "always open"): the input is the reply packet, unpacked with the real
// tquz into the reply directory. Whatever it holds, the earlier packet must
// survive: either its replies were taken over and it stays where it is, or
// it was kept under another name with nothing of it left in the reply
// directory, where the next save would ship it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "fuzz_support.h"
#include "packets/temp_dirs.h"
#include "packets/unpack.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/temp_names.h"
#include "settings/keys.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvelo;

class QuietPrompter final : public platform::Prompter {
public:
    platform::Answer ask(const platform::Message& message) override
    {
        return message.buttons == platform::Buttons::Ok ? platform::Answer::Ok
                                                        : platform::Answer::Yes;
    }
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "reply_reimport: %s\n", what);
    std::abort();
}

std::string bytesOf(const fs::path& file)
{
    std::string out;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view packetBytes = fuzz::asText(data, size);
    const fs::path base = fuzz::freshDir("reimport");
    const fs::path root = base / "tmp";
    const fs::path replies = base / "replies";
    fs::create_directories(root);
    fs::create_directories(replies);
    fs::permissions(root, fs::perms::owner_all);
    fuzz::writeFile(replies / "DEMO.New", packetBytes);

    settings::Store store(platform::ProfileFile(base / "TARVELO.INI"));
    store.set(settings::key::TempDir, root.string());
    store.set(settings::key::ReplyPath, replies.string());
    store.set(settings::key::DefaultMailPath, base.string());
    store.set(settings::key::ReplyHandling, 0);

    packets::CurrentPacket current;
    current.tempDirectory = *platform::makeTempDirectory(root, packets::kPacketDirTemplate);
    bluewave::InfArea area;
    area.setAreaNumber("1");
    if (!bluewave::writeInf(current.tempDirectory / "DEMO.INF", bluewave::InfHeader{}, {&area, 1}))
        fail("no .INF written");
    current.archiveType = packets::ArchiveType::Zip;
    current.openCommand = std::string(TQUZ_PATH) + " %f %d -o";
    current.closeCommand = std::string(TQUZ_PATH) + " %f %d -c";

    QuietPrompter prompter;
    platform::NoYield yield;
    {
        bluewave::CTarveloDoc doc(store, prompter, yield);
        const bool opened = doc.onNewDocument(current, "DEMO");
        const fs::path replyDir = doc.replyDirectory();
        const bool stillThere = fs::exists(replies / "DEMO.New");
        const bool aside = fs::exists(replies / "DEMO.New.old");
        if (stillThere == aside)
            fail("the earlier packet is gone, or in two places");
        if (bytesOf(replies / (aside ? "DEMO.New.old" : "DEMO.New")) != packetBytes)
            fail("the earlier packet changed");
        const bool tookOver =
            !platform::findEntries(replyDir, "DEMO.UP?", platform::EntryKind::File).empty();
        if (opened && stillThere && !tookOver)
            fail("an earlier packet left in the next save's way with nothing taken over");
        if (aside && !platform::findEntries(replyDir, "*.*", platform::EntryKind::File).empty())
            fail("files of a packet kept aside left in the reply directory");
    }
    return 0;
}
