/*
 * Sets up packet document tests with real files and archivers but recorded collaborators. A forge
 * description becomes either a zip in the mail folder or a directory of unpacked files; the open
 * functions turn that into a CurrentPacket and hand it to a new document. makeDoc connects each
 * document to the fixture's store, prompter, hooks and view, so a test changes those members first
 * and reads the recordings afterwards. Documents made by one test share the same view and saver,
 * and their recordings add up.
 */
#pragma once
// Shared set-up of the packet document tests: a settings file, a temporary
// root, mail and reply folders in a scratch folder, forge packets, tquz on
// PATH, and recording doubles for the document's collaborators.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/doc_hooks.h"
#include "bluewave/tarvelo_doc.h"
#include "forge.h"
#include "packets/archiver.h"
#include "packets/temp_dirs.h"
#include "packets/unpack.h"
#include "platform/document.h"
#include "platform/profile.h"
#include "platform/sound.h"
#include "platform/temp_names.h"
#include "settings/keys.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/scoped_env.h"

namespace tarvelo::bluewave::fixture {

namespace fs = std::filesystem;

using tarvelo::testing::ScopedEnv;

// Keeps the hint of each update in order, so a test can check which updates were sent and how
// many.
class RecordingView final : public platform::ViewSink {
public:
    void onUpdate(platform::Document&, int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

class FakeSound final : public platform::Sound {
public:
    bool play(const std::string& wav) override
    {
        played.push_back(wav);
        // The name is recorded even when playable is false, so a test can see that a sound was
        // tried and then what follows its failure.
        return playable;
    }
    void beep() override { ++beeps; }
    bool playable = true;
    std::vector<std::string> played;
    int beeps = 0;
};

// Packs the reply directory with the close template, as the reply writer
// will; or fails, or claims success without writing anything.
class FakeReplySaver final : public ReplySaver {
public:
    // ClaimWithoutPacket returns true with no file written, for testing a document that must not
    // rely on the answer alone.
    enum class Mode { Pack, Fail, ClaimWithoutPacket };
    bool saveReplies(const ReplySaveRequest& request) override
    {
        // Recorded before the mode is looked at, so failed requests are kept as well.
        requests.push_back(request);
        switch (mode) {
        case Mode::Fail:
            return false;
        case Mode::ClaimWithoutPacket:
            return true;
        case Mode::Pack:
            break;
        }
        platform::NoYield yield;
        // Messages of the archiver go to this local prompter and do not mix with those the test
        // expects from the document.
        testing::ScriptedPrompter quiet;
        // Any other outcome of the archiver counts as a failed save.
        return packets::packFiles(request.closeCommand, request.replyPacket,
                                  packets::allFilesPattern(request.replyDirectory), quiet,
                                  yield) == packets::ArchiverRun::Ran;
    }
    Mode mode = Mode::Pack;
    std::vector<ReplySaveRequest> requests;
};

// Two areas and three messages: two in area 1 and one in area 2. The last is addressed to JOHN
// DOE, which differs from the login name John Doe only in case.
inline const char* const kDemoPacket = R"(
id DEMO
board The Demo Board
login John Doe
alias Johnny
date 2024-03-17 21:05
area 1 | GENERAL | General talk
area 2 | CHAT | Chatter
message
area 1
from Sam
to All
subject First
text Hello all
end
message
area 1
from Ann
to Bob
subject Second
text Hi Bob
end
message
area 2
from Sam
to JOHN DOE
subject For you
text Hi John
end
)";

// Searches the raw bytes of the whole file, so it also finds text inside binary records. An empty
// text is found in any file.
inline bool fileHolds(const fs::path& file, std::string_view bytes)
{
    return testing::readFileBytes(file).find(bytes) != std::string::npos;
}

class DocFixture : public ::testing::Test {
protected:
    DocFixture()
        : root_(scratch_.makeDir("tmp")), mail_(scratch_.makeDir("mail")),
          replyFolder_(scratch_.makeDir("replies")),
          store_(platform::ProfileFile(scratch_ / "TARVELO.INI"))
    {
        // Leaves the temporary root open to its owner alone.
        fs::permissions(root_, fs::perms::owner_all);
        store_.set(settings::key::TempDir, root_.string());
        store_.set(settings::key::DefaultMailPath, mail_.string());
        store_.set(settings::key::ReplyPath, replyFolder_.string());
        // The hooks hold the address of saver_, so a test can change saver_.mode at any time, even
        // after the document is made.
        hooks_.replySaver = &saver_;
    }

    // A zipped packet in the mail folder, under the name asked (the forge
    // name when empty).
    fs::path makePacket(std::string_view description = kDemoPacket, std::string name = {})
    {
        const forge::Packet packet = forge::parseDescription(description);
        const fs::path file = mail_ / (name.empty() ? forge::defaultPacketName(packet) : name);
        forge::writeZip(packet, file);
        return file;
    }

    // The packet's files in a fresh TQ directory, as unpack would leave them.
    packets::CurrentPacket unpackedByHand(std::string_view description = kDemoPacket)
    {
        // Does by hand what unpack does, without running an archiver. The commands are still
        // filled in from the store, as saving replies needs the close command later.
        packets::CurrentPacket current;
        current.tempDirectory = *platform::makeTempDirectory(root_, packets::kPacketDirTemplate);
        forge::writeUnpacked(forge::parseDescription(description), current.tempDirectory);
        current.archiveType = packets::ArchiveType::Zip;
        current.openCommand = store_.get(settings::key::OpenZip);
        current.closeCommand = store_.get(settings::key::CloseZip);
        // The lock travels inside the returned packet, so the directory stays claimed while that
        // object or whoever takes it over holds it.
        current.lock = platform::DirectoryLock::acquire(current.tempDirectory);
        return current;
    }

    std::unique_ptr<CTarveloDoc> makeDoc()
    {
        auto doc = std::make_unique<CTarveloDoc>(store_, prompter_, yield_, &template_);
        // Hooks and view are connected before any packet is opened, so updates sent during opening
        // are recorded too.
        doc->setHooks(hooks_);
        doc->addView(view_);
        return doc;
    }

    std::unique_ptr<CTarveloDoc> open(const fs::path& packet)
    {
        packets::CurrentPacket current;
        // EXPECT is used because ASSERT returns without a value and works only in void functions.
        // After a failed unpack the open is therefore still tried.
        EXPECT_EQ(packets::unpack(packet, store_, prompter_, yield_, current),
                  packets::UnpackResult::Unpacked);
        return openUnpacked(packet.string(), current);
    }

    // Gives null when the document refuses the packet, so callers have to check the result before
    // using it.
    std::unique_ptr<CTarveloDoc> openUnpacked(const std::string& path,
                                              packets::CurrentPacket& current)
    {
        auto doc = makeDoc();
        if (!doc->onOpenDocument(path, current))
            return nullptr;
        return doc;
    }

    // A .New reply packet holding one file, packed by tquz.
    fs::path makeOldReplyPacket(std::string_view fileName, std::string_view bytes)
    {
        // The file name is the one the packet will hold, so the file is written under that name in
        // a folder of its own.
        const fs::path src = scratch_.makeDir("oldreply") / fileName;
        testing::writeFileBytes(src, bytes);
        // Named after the id of kDemoPacket, so it is the older reply packet of that board.
        const fs::path packet = replyFolder_ / "DEMO.New";
        platform::NoYield yield;
        EXPECT_EQ(packets::packFiles(store_.get(settings::key::CloseZip), packet, src.string(),
                                     prompter_, yield),
                  packets::ArchiverRun::Ran);
        return packet;
    }

    // Puts the tquz directory in front of the present PATH, so its programs are found first and
    // the system tools still work. Without a PATH the usual two directories are used. It is static
    // because it runs while the members are still being set up.
    static std::string tquzPath()
    {
        const char* old = std::getenv("PATH");
        return std::string(TQUZ_DIR) + ":" + (old ? old : "/usr/bin:/bin");
    }

    // Must stay the first member: members are built in this order and destroyed in reverse, so the
    // folder exists before the paths and store that use it and goes after them.
    testing::TempDir scratch_;
    fs::path root_, mail_, replyFolder_;
    settings::Store store_;
    ScopedEnv path_{"PATH", tquzPath()};
    // A fixed time zone keeps local times the same on every machine.
    ScopedEnv tz_{"TZ", std::string("UTC")};
    testing::ScriptedPrompter prompter_;
    platform::NoYield yield_;
    platform::DocumentTemplate template_;
    RecordingView view_;
    FakeReplySaver saver_;
    DocHooks hooks_;
};

} // namespace tarvelo::bluewave::fixture
