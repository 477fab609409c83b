/*
 * Builds a packet on disk, opens it as a document and gives each test one set of settings,
 * prompter, host and navigator to work with. A packet goes through write(), which numbers its
 * messages and unpacks it, and then through open(), which hands the folder to a new document;
 * openPacket() does both. The fixture owns the documents, including those the navigator asks the
 * host for, so the pointers and references handed out last until the test ends. setRead() counts
 * the records of the unpacked packet and therefore has to come after write().
 */
#pragma once
// A packet window for the reading tests: a forged Blue Wave packet unpacked
// into a scratch folder, its document opened with the navigator as packet
// entry, a window host that opens second windows on it, and helpers that
// set read marks, filters and stored replies.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bluewave/message_loading.h"
#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "forge.h"
#include "packets/unpack.h"
#include "platform/document.h"
#include "platform/profile.h"
#include "reading/navigator.h"
#include "reading/window_host.h"
#include "settings/keys.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace tarvelo::reading::test {

namespace fs = std::filesystem;
using bluewave::CTarveloDoc;

// The sender comes before the addressee: message("1", "a", "x", "Zed") is from x to Zed. The
// number is left alone, so write() counts it unless the test sets one.
inline forge::Message message(std::string area, std::string subject, std::string from = "Alice",
                              std::string to = "All", std::string text = "Hello there")
{
    forge::Message m;
    m.area = std::move(area);
    m.subject = std::move(subject);
    m.from = std::move(from);
    m.to = std::move(to);
    m.text = std::move(text);
    return m;
}

// A packet with the areas given as numbers (tag and title made from them).
inline forge::Packet packetWithAreas(const std::vector<std::string>& numbers)
{
    // The number "1" becomes the area {"1", "TAG1", "Area 1"}. Messages addressed to the login
    // name John Doe are personal ones, which decides whether a window starts in the personal list.
    forge::Packet p;
    p.id = "DEMO";
    p.login = "John Doe";
    p.board = "Test Board";
    for (const std::string& n : numbers)
        p.areas.push_back({n, "TAG" + n, "Area " + n});
    return p;
}

// Declared ahead because the host keeps a reference to the fixture, while the fixture holds the
// host as a member.
class ReadingTest;

// Stands in for the window layer: calls are noted in vectors for the test to look at, and the
// replies dialog answers with whatever the test put into repliesAnswer beforehand.
class RecordingHost final : public WindowHost {
public:
    explicit RecordingHost(ReadingTest& test) : test_(test) {}
    CTarveloDoc* openPacketWindow(CTarveloDoc& source) override;
    void openReplyWindow(CTarveloDoc& doc, ReplyMode mode, std::uint32_t storedReply) override
    {
        replyWindows.push_back({mode, storedReply});
    }
    RepliesDialogResult runRepliesDialog(CTarveloDoc&, std::uint32_t count,
                                         std::int32_t current) override
    {
        dialogCalls.push_back({count, current});
        return repliesAnswer;
    }
    void scrollMessageText(CTarveloDoc&, ScrollPage page) override { scrolls.push_back(page); }

    struct ReplyCall {
        ReplyMode mode;
        std::uint32_t storedReply;
    };
    std::vector<ReplyCall> replyWindows;
    std::vector<std::pair<std::uint32_t, std::int32_t>> dialogCalls;
    RepliesDialogResult repliesAnswer;
    std::vector<ScrollPage> scrolls;
    // Not owned here; the documents belong to the fixture's docs_ and stay valid as long as it
    // does.
    std::vector<CTarveloDoc*> opened;

private:
    ReadingTest& test_;
};

class ReadingTest : public ::testing::Test {
protected:
    // The host receives *this while the fixture is still being built, which works because it
    // merely stores the reference. The navigator needs store, prompter and host, so those members
    // are declared before it.
    ReadingTest()
        : store_(platform::ProfileFile(dir_ / "TARVELO.INI")), host_(*this),
          nav_(store_, prompter_, &host_)
    {
        packetDir_ = dir_.makeDir("packet");
        // The folders named in the settings lie inside the scratch directory, so what a test
        // writes there goes away with it.
        store_.set(settings::key::TempDir, dir_.makeDir("tmp").string());
        store_.set(settings::key::DefaultMailPath, dir_.makeDir("mail").string());
        store_.set(settings::key::ReplyPath, dir_.makeDir("replies").string());
    }

    // Messages without a number are counted 1, 2, ... within their area.
    void write(forge::Packet packet)
    {
        // Holds the last number used in each area. An explicit number moves the count on: 0, 5, 0
        // in one area become 1, 5, 6. The packet is taken by value, so the caller's copy keeps its
        // zeros.
        std::map<std::string, std::uint32_t> last;
        for (forge::Message& m : packet.messages) {
            if (m.number == 0)
                m.number = last[m.area] + 1;
            last[m.area] = m.number;
        }
        forge::writeUnpacked(packet, packetDir_);
    }

    CTarveloDoc* makeDocument()
    {
        // The vector holds pointers, so a document stays where it is when later windows make the
        // vector grow.
        docs_.push_back(std::make_unique<CTarveloDoc>(store_, prompter_, yield_, &template_));
        bluewave::DocHooks hooks;
        // Set before the document is opened, so that the navigator is the one called when the
        // packet is entered.
        hooks.packetEntry = &nav_;
        docs_.back()->setHooks(hooks);
        return docs_.back().get();
    }

    CTarveloDoc& open()
    {
        CTarveloDoc* doc = makeDocument();
        packets::CurrentPacket current;
        current.tempDirectory = packetDir_;
        current.archiveType = packets::ArchiveType::Zip;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this method has to
        // return a reference.
        EXPECT_TRUE(doc->onOpenDocument((dir_ / "DEMO.SU1").string(), current));
        return *doc;
    }

    CTarveloDoc& openPacket(const forge::Packet& packet)
    {
        write(packet);
        return open();
    }

    fs::path file(std::string_view extension) const
    {
        return bluewave::packetFile(packetDir_, "DEMO", extension);
    }

    // Where the window stands: "P:" or "R:" for the pseudo-areas, else the
    // area number, then the message number shown.
    static std::string label(const CTarveloDoc& doc)
    {
        // The personal list is tested before the replies list. Message 1 of area 1 in its ordinary
        // list gives "1:1".
        const auto& pos = doc.position();
        const std::string list = pos.personalList ? "P"
                                 : pos.repliesList ? "R"
                                                   : pos.area.areaNumber();
        return list + ":" + std::to_string(pos.header.msgNumber());
    }

    // Read marks of the whole packet: exactly the given global numbers.
    void setRead(const std::set<std::uint32_t>& read)
    {
        const std::uint64_t records = bluewave::ftiRecordCount(file(".FTI"));
        // The marks start from a newly created file with one entry per .FTI record, so those of an
        // earlier call do not add up. A failed ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(bluewave::createXti(file(".XTI"), records));
        for (const std::uint32_t g : read)
            ASSERT_TRUE(bluewave::writeXtiStatus(file(".XTI"), g, bluewave::xti_flag::kRead));
    }

    void setFilter(const settings::StringKey& key, std::string_view lines)
    {
        // The file is named after the settings key, so filters for different keys live side by
        // side, and a second call for the same key replaces the lines.
        const fs::path path = dir_.write(std::string(key.key) + ".txt", lines);
        store_.set(key, path.string());
    }

    // n stored replies in the reply directory, their texts beside them.
    void writeReplies(const CTarveloDoc& doc, int n)
    {
        // The header is all zero bytes; the records follow it directly, one block of kSize each.
        std::string upl(bluewave::kUplHeaderSize, '\0');
        for (int i = 0; i < n; ++i) {
            // Starts as zero bytes, so a text shorter than its field ends in zeros. Each replace()
            // puts in as many bytes as it takes out, which keeps the record at its fixed size.
            std::string record(bluewave::StoredReplyRecord::kSize, '\0');
            const std::string subject = "Reply " + std::to_string(i + 1);
            // Names run from 1.001 upwards; n must stay below 10, as the tenth would become
            // 1.0010.
            const std::string name = "1.00" + std::to_string(i + 1);
            record.replace(0, 8, "John Doe");
            record.replace(36, 5, "Alice");
            record.replace(72, subject.size(), subject);
            record.replace(bluewave::StoredReplyRecord::kFileName, name.size(), name);
            upl += record;
            testing::writeFileBytes(doc.replyDirectory() / name, "Reply text\r\n");
        }
        testing::writeFileBytes(doc.replyFile(".UPL"), upl);
    }

    // Members are destroyed from the bottom up: the documents go first, while the navigator,
    // prompter and store they refer to still exist, and the scratch directory goes last.
    testing::TempDir dir_;
    settings::Store store_;
    testing::ScriptedPrompter prompter_;
    platform::NoYield yield_;
    platform::DocumentTemplate template_;
    RecordingHost host_;
    Navigator nav_;
    fs::path packetDir_;
    std::vector<std::unique_ptr<CTarveloDoc>> docs_;

    friend class RecordingHost;
};

// Defined below the fixture because it calls makeDocument(), which needs the complete class and
// the friend declaration.
inline CTarveloDoc* RecordingHost::openPacketWindow(CTarveloDoc& source)
{
    CTarveloDoc* doc = test_.makeDocument();
    EXPECT_TRUE(doc->openSecondWindow(source));
    opened.push_back(doc);
    return doc;
}

} // namespace tarvelo::reading::test
