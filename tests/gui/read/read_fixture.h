/*
 * Gives the Read Window tests a real window over a packet described in memory. A test builds the
 * packet with message() and twoAreas(); open() writes it to disk, lets a new document load it and
 * puts that document into a window of the MDI area. Documents, navigator and converter share one
 * settings store and one prompter, so a test can change a setting or queue an answer and see the
 * window react. Values that makeDocument() reads, such as the font, must be set before open().
 */
#pragma once
// A Read Window on a forged packet: the packet is written unpacked into a
// scratch folder, opened by its document with the navigator as packet
// entry, and shown in a Read Window inside an MDI area.

#include <QFont>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <filesystem>
#include <memory>

#include "bluewave/tarvelo_doc.h"
#include "forge.h"
#include "packets/unpack.h"
#include "platform/document.h"
#include "platform/profile.h"
#include "qwk/qwk_converter.h"
#include "read/bwave_view.h"
#include "read/read_services.h"
#include "read/read_window_host.h"
#include "reading/navigator.h"
#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::gui::test {

namespace fs = std::filesystem;

// Records every box; answers from a queue, else OK (or No for a question).
class RecordingPrompter final : public platform::Prompter {
public:
    platform::Answer ask(const platform::Message& message) override
    {
        // Recorded before an answer is chosen, so a test can count boxes whether or not it queued
        // anything. With one Cancel queued, the first question gets Cancel and the next falls back
        // to No.
        shown.append(QString::fromStdString(message.text));
        if (!answers.empty()) {
            const auto answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return message.buttons == platform::Buttons::Ok ? platform::Answer::Ok
                                                         : platform::Answer::No;
    }
    QStringList shown;
    std::deque<platform::Answer> answers;
};

inline forge::Message message(std::string area, std::string subject, std::string text = "Hello\n",
                              std::string from = "Alice", std::string to = "All")
{
    forge::Message m;
    m.area = std::move(area);
    m.subject = std::move(subject);
    m.from = std::move(from);
    m.to = std::move(to);
    m.text = std::move(text);
    return m;
}

// Areas 1 and 2; nothing for the user, so the window starts in area 1.
inline forge::Packet twoAreas()
{
    forge::Packet p;
    p.id = "DEMO";
    p.login = "John Doe";
    p.board = "Test Board";
    p.areas = {{"1", "GENERAL", "General Chat"}, {"2", "TECH", "Technical Talk"}};
    return p;
}

class ReadFixture {
public:
    ReadFixture()
        : store_(platform::ProfileFile(path("TARVELO.INI"))),
          converter_(store_, prompter, yield_, progress_),
          navigator(store_, prompter, &host_),
          services{store_, prompter, navigator}
    {
        fs::create_directories(path("packet"));
        fs::create_directories(path("tmp"));
        fs::create_directories(path("mail"));
        fs::create_directories(path("replies"));
        store_.set(settings::key::TempDir, path("tmp").string());
        store_.set(settings::key::DefaultMailPath, path("mail").string());
        store_.set(settings::key::ReplyPath, path("replies").string());
        store_.set(settings::key::SaveLast, 0);
        // Reads the field at the time of the call, so a test can turn Scroll Lock on after the
        // window exists.
        services.scrollLock = [this] { return scrollLock; };
        host_.setOpenWindow([this](bluewave::CTarveloDoc& source) -> bluewave::CTarveloDoc* {
            auto doc = makeDocument();
            // On failure the new document is destroyed here and the caller gets null; no window
            // has been added yet.
            if (!doc->openSecondWindow(source))
                return nullptr;
            return &addWindow(std::move(doc))->document();
        });
        mdi.resize(900, 700);
    }

    // The windows own documents that use the settings and the template.
    ~ReadFixture()
    {
        // mdi is declared before store_ and template_, so left alone it would be destroyed after
        // them, windows included. subWindowList() returns a copy, which lets the loop delete while
        // it runs.
        for (QMdiSubWindow* sub : mdi.subWindowList())
            delete sub;
    }

    fs::path path(std::string_view name) const { return fs::path(dir_.path().toStdString()) / name; }
    fs::path packetDir() const { return path("packet"); }
    settings::Store& settings() { return store_; }

    std::unique_ptr<bluewave::CTarveloDoc> makeDocument()
    {
        auto doc = std::make_unique<bluewave::CTarveloDoc>(store_, prompter, yield_, &template_);
        bluewave::DocHooks hooks;
        hooks.packetEntry = &navigator;
        hooks.qwk = &converter_;
        hooks.writeWindows = writeWindows;
        doc->setHooks(hooks);
        doc->setDisplayFont(font);
        return doc;
    }

    CBWaveView* addWindow(std::unique_ptr<bluewave::CTarveloDoc> doc)
    {
        CBWaveView* window = createReadWindow(std::move(doc), services);
        QMdiSubWindow* sub = mdi.addSubWindow(window);
        // Closing then deletes the sub-window together with the view in it, so a test that closes
        // one has to watch it through a QPointer.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        window->placeSubWindow(sub);
        return window;
    }

    // Writes the packet and opens it in a Read Window.
    CBWaveView* open(const forge::Packet& packet)
    {
        forge::writeUnpacked(packet, packetDir());
        auto doc = makeDocument();
        packets::CurrentPacket current;
        current.tempDirectory = packetDir();
        current.archiveType = packets::ArchiveType::Zip;
        // Any kind but Qwk gets the second ending. The id TESTQWK with Kind::Qwk opens as
        // TESTQWK.QWK in the scratch root, while the packet's files lie in packet/.
        const std::string name = packet.kind == forge::Kind::Qwk ? packet.id + ".QWK" : packet.id + ".SU1";
        if (!doc->onOpenDocument(path(name).string(), current))
            return nullptr;
        mdi.show();
        return addWindow(std::move(doc));
    }

    ReadWindowHost& host() { return host_; }

    RecordingPrompter prompter;
    bool scrollLock = false;
    bluewave::WriteWindowHost* writeWindows = nullptr;
    std::optional<settings::FontRecord> font;
    QMdiArea mdi;

private:
    QTemporaryDir dir_;
    settings::Store store_;
    platform::NoYield yield_;
    qwk::NoProgress progress_;
    qwk::QwkConverter converter_;
    platform::DocumentTemplate template_;
    ReadWindowHost host_;

public:
    // Declared after store_ and host_ because members are built in declaration order and both are
    // handed to its constructor; services in turn refers to the navigator.
    reading::Navigator navigator;
    ReadServices services;
};

} // namespace tarvelo::gui::test
