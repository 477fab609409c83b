/*
 * Gives a test its own environment and the steps a reply passes through. openPacket unpacks a
 * packet and yields a document; contextOf and answeredIn read that document's unpacked files to
 * prepare a reply made by replyDoc. Once the reply's writeReply has run, saveReplies packs the
 * result into the reply folder. Documents are handed pointers to fixture members, so they must not
 * outlive the fixture.
 */
#pragma once
// Shared set-up of the interop checks: a scratch folder with settings, mail,
// reply and temporary folders; tquz on PATH; packets opened through the
// packet document (QWK converted on the way) and replies written through the
// reply document, as the program does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "forge.h"
#include "mm_session.h"
#include "packets/unpack.h"
#include "platform/profile.h"
#include "qwk/progress.h"
#include "qwk/qwk_converter.h"
#include "replies/rep_doc.h"
#include "settings/keys.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "upload/save_replies.h"
#include "support/scoped_env.h"

namespace tarvelo::interop {

namespace fs = std::filesystem;

using tarvelo::testing::ScopedEnv;

// These empty overrides drop whatever the converter reports, so a conversion runs without any
// window.
class QuietProgress final : public qwk::Progress {
public:
    void show() override {}
    void hide() override {}
    void setUpperText(std::string_view) override {}
    void setLowerText(std::string_view) override {}
};

// The details passed in are ignored and answer is returned as it stands. It starts as nullopt, so
// a test that wants netmail details must fill it before the reply asks.
class FixedNetmail final : public replies::NetmailAsker {
public:
    std::optional<replies::NetmailInfo> askNetmail(const replies::NetmailInfo&) override { return answer; }
    std::optional<replies::NetmailInfo> answer;
};

class InteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so the settings
        // below can stay unset on that path.
        if (const auto why = missingPeers())
            GTEST_SKIP() << *why;
        // Sets the mode to exactly 0700, whatever the umask left when the folder was made.
        fs::permissions(root_, fs::perms::owner_all);
        store_.set(settings::key::TempDir, root_.string());
        store_.set(settings::key::DefaultMailPath, mail_.string());
        store_.set(settings::key::ReplyPath, replyFolder_.string());
    }

    // Unpacks (tquz) and opens a packet through the packet document.
    std::unique_ptr<bluewave::CTarveloDoc> openPacket(const fs::path& packet)
    {
        packets::CurrentPacket current;
        if (packets::unpack(packet, store_, prompter_, yield_, current) != packets::UnpackResult::Unpacked)
            return nullptr;
        auto doc = std::make_unique<bluewave::CTarveloDoc>(store_, prompter_, yield_);
        bluewave::DocHooks hooks;
        hooks.qwk = &converter_;
        // The converter has to be hooked in before onOpenDocument, so that it is at hand while a
        // QWK packet is being opened.
        doc->setHooks(hooks);
        if (!doc->onOpenDocument(packet.string(), current))
            return nullptr;
        return doc;
    }

    // What the packet window hands a reply document for an area.
    static replies::PacketContext contextOf(const bluewave::CTarveloDoc& doc, std::string_view areaNumber)
    {
        // The last two fields, area and areaIndex, start empty and are filled below. On a failed
        // lookup the caller still gets this partial context, because EXPECT records the failure
        // without returning; ASSERT cannot be used in a function that returns a value.
        replies::PacketContext c{doc.packetDirectory(), doc.replyDirectory(), doc.packetId(),
                                 doc.packetKind(), {}, {}};
        const auto inf = bluewave::readInf(doc.packetFile(".INF"));
        EXPECT_TRUE(inf);
        if (!inf)
            return c;
        const auto at = bluewave::findArea(inf->areas, areaNumber);
        EXPECT_TRUE(at) << "area " << areaNumber;
        if (at)
            c.area = inf->areas.at(*at);
        c.areaIndex = bluewave::readMixFor(doc.packetFile(".MIX"), areaNumber).value_or(bluewave::MixRecord{});
        return c;
    }

    // The index-th message of an area, as the packet window hands it over.
    static replies::AnsweredMessage answeredIn(const bluewave::CTarveloDoc& doc, std::string_view areaNumber,
                                               std::uint32_t index)
    {
        replies::AnsweredMessage a;
        const auto mix = bluewave::readMixFor(doc.packetFile(".MIX"), areaNumber);
        EXPECT_TRUE(mix) << "area " << areaNumber;
        if (!mix)
            return a;
        // Records lie back to back from the area's first one: index 0 gives ftiOffset() itself,
        // index 2 gives ftiOffset() plus two record sizes. Widening index first keeps the product
        // in 64 bits.
        const std::uint64_t offset = mix->ftiOffset() + std::uint64_t{index} * bluewave::FtiRecord::kSize;
        a.header = bluewave::readFti(doc.packetFile(".FTI"), offset).value_or(bluewave::FtiRecord{});
        a.number = a.header.msgNumber();
        a.ftiOffset = offset;
        return a;
    }

    std::unique_ptr<replies::CBWRepDoc> replyDoc()
    {
        auto doc = std::make_unique<replies::CBWRepDoc>(store_, prompter_);
        doc->setNetmailAsker(&netmail_);
        // A constant source makes whatever the reply draws at random the same on every run.
        doc->setRandomSource([] { return 0; });
        return doc;
    }

    upload::SaveResult saveReplies(const bluewave::CTarveloDoc& doc)
    {
        upload::SaveRequest r;
        r.replyDir = doc.replyDirectory();
        r.packetId = doc.packetId();
        r.kind = doc.packetKind() == bluewave::PacketKind::Qwk ? upload::PacketKind::Qwk
                                                               : upload::PacketKind::BlueWave;
        r.header = doc.infHeader();
        r.closeTemplate = doc.closeCommand();
        r.openTemplate = doc.openCommand();
        // The folder is read from the settings at the time of the call, so a test may change
        // ReplyPath after SetUp.
        r.replyFolder = store_.get(settings::key::ReplyPath);
        return upload::saveReplies(r, prompter_, yield_);
    }

    static std::string pathWithTquz()
    {
        // Runs while path_ is being initialised, so it still sees the PATH from outside. With
        // PATH=/usr/bin the result is TQUZ_DIR:/usr/bin, which makes our tquz win over an
        // installed one.
        const char* old = std::getenv("PATH");
        return std::string(TQUZ_DIR) + ":" + (old ? old : "/usr/bin:/bin");
    }

    // Declaration order matters from here on: the folders are made inside scratch_, store_ needs
    // scratch_ for its file, and converter_ is built from the four members just above it.
    // Destruction runs the other way, so scratch_ goes last.
    testing::TempDir scratch_;
    fs::path root_ = scratch_.makeDir("tmp");
    fs::path mail_ = scratch_.makeDir("mail");
    fs::path replyFolder_ = scratch_.makeDir("replies");
    settings::Store store_{platform::ProfileFile(scratch_ / "TARVELO.INI")};
    ScopedEnv path_{"PATH", pathWithTquz()};
    // With UTC a fixed time stamp always shows as the same clock time, whatever zone the machine
    // is in.
    ScopedEnv tz_{"TZ", "UTC"};
    testing::ScriptedPrompter prompter_;
    platform::NoYield yield_;
    QuietProgress progress_;
    qwk::QwkConverter converter_{store_, prompter_, yield_, progress_};
    FixedNetmail netmail_;
};

// Copies a file, making the target's folder; false on any failure.
inline bool copyFile(const fs::path& from, const fs::path& to)
{
    // copy_file overwrites ec, so a folder that could not be made shows up as a failed copy.
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

} // namespace tarvelo::interop
