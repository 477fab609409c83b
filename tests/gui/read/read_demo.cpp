// Opens a packet described for forge in a Read Window inside the main
// frame, with scratch settings:
//   tarvelo_read_demo DESCRIPTION [--next N] [--font-size PX] [--zoomed] [--shot FILE.png] [--pdf FILE.pdf]
// --next moves N messages on; --zoomed starts the window maximised; --shot
// saves a picture of the frame and quits; --pdf prints the message to a file.

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QPrinter>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "bluewave/tarvelo_doc.h"
#include "chrome/main_frame.h"
#include "forge.h"
#include "framework/font_records.h"
#include "packets/unpack.h"
#include "platform/profile.h"
#include "platform/qt_prompter.h"
#include "qwk/qwk_converter.h"
#include "read/bwave_view.h"
#include "read/msg_text_view.h"
#include "read/read_services.h"
#include "read/read_window_host.h"
#include "reading/navigator.h"
#include "settings/keys.h"
#include "settings/settings.h"

using namespace tarvelo;
namespace fs = std::filesystem;

int main(int argc, char* argv[])
{
    QApplication qtApp(argc, argv);
    // Read from Qt after the application object exists, so options that Qt takes for itself are
    // already gone.
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: tarvelo_read_demo DESCRIPTION [--next N] [--font-size PX] [--zoomed] [--shot FILE.png] [--pdf FILE.pdf]\n");
        return 2;
    }
    const QString description = args.at(1);
    // A missing number gives 0: value() past the end returns an empty string and toInt() makes
    // that 0. With "demo.txt --next 3" the option is at index 2 and the number comes from index 3.
    const int next = args.contains(QStringLiteral("--next"))
                         ? args.value(args.indexOf(QStringLiteral("--next")) + 1).toInt() : 0;
    // 0, from a missing option or an unreadable number, keeps the normal display font.
    const int fontSize = args.contains(QStringLiteral("--font-size"))
                             ? args.value(args.indexOf(QStringLiteral("--font-size")) + 1).toInt() : 0;
    const QString pdf = args.contains(QStringLiteral("--pdf"))
                            ? args.value(args.indexOf(QStringLiteral("--pdf")) + 1) : QString();
    const QString shot = args.contains(QStringLiteral("--shot"))
                             ? args.value(args.indexOf(QStringLiteral("--shot")) + 1) : QString();

    // Deletes its directory when destroyed. It is declared before the store and the windows so
    // that it outlives them on a normal return.
    QTemporaryDir scratch;
    const fs::path root = scratch.path().toStdString();
    for (const char* sub : {"packet", "tmp", "mail", "replies"})
        fs::create_directories(root / sub);
    // The settings file lies in the scratch directory too, so a run doesn't touch the user's own
    // settings.
    settings::Store store{platform::ProfileFile(root / "TARVELO.INI")};
    store.set(settings::key::TempDir, (root / "tmp").string());
    store.set(settings::key::DefaultMailPath, (root / "mail").string());
    store.set(settings::key::ReplyPath, (root / "replies").string());
    store.set(settings::key::SaveLast, 0);
    if (args.contains(QStringLiteral("--zoomed")))
        store.set(settings::key::ReadWindow.zoomed(), 1);

    const forge::Packet packet = forge::readDescriptionFile(description.toStdString());
    // The packet is written already unpacked, so no archive has to be made or opened. The document
    // is pointed at this directory further down.
    forge::writeUnpacked(packet, root / "packet");

    gui::QtPrompter prompter;
    gui::QtYield yield;
    qwk::NoProgress progress;
    qwk::QwkConverter converter(store, prompter, yield, progress);
    // The navigator takes the host's address now, but the host gets its callback later, because
    // that callback needs the frame and the services.
    gui::ReadWindowHost host;
    reading::Navigator navigator(store, prompter, &host);
    platform::DocumentTemplate readTemplate;
    gui::ReadServices services{store, prompter, navigator};

    gui::CMainFrame frame(store);
    frame.createBars();
    frame.resize(1000, 720);
    frame.show();
    // The prompter is created before the frame, so its owner can be set only here.
    prompter.setOwner(&frame);

    // Left empty unless a positive size was given; makeDocument passes it on either way.
    std::optional<settings::FontRecord> font;
    if (fontSize > 0) {
        QFont f = gui::defaultFixedFont();
        f.setPixelSize(fontSize);
        font = gui::toFontRecord(f);
    }
    // Both the first window and the ones opened later get their documents here, so they share the
    // same hooks and font. The hooks are set before a packet is opened.
    auto makeDocument = [&] {
        auto doc = std::make_unique<bluewave::CTarveloDoc>(store, prompter, yield, &readTemplate);
        bluewave::DocHooks hooks;
        hooks.qwk = &converter;
        hooks.packetEntry = &navigator;
        doc->setHooks(hooks);
        doc->setDisplayFont(font);
        return doc;
    };
    // Ownership of the document goes to the window. The sub window has to exist before
    // placeSubWindow can be given it, so addChild comes first.
    auto addWindow = [&](std::unique_ptr<bluewave::CTarveloDoc> doc) {
        gui::CBWaveView* window = gui::createReadWindow(std::move(doc), services);
        QMdiSubWindow* sub = frame.addChild(window);
        window->placeSubWindow(sub);
        return window;
    };
    // On failure the unique_ptr frees the new document and no window appears. On success the
    // pointer returned refers to the document now held by its window.
    host.setOpenWindow([&](bluewave::CTarveloDoc& source) -> bluewave::CTarveloDoc* {
        auto doc = makeDocument();
        if (!doc->openSecondWindow(source))
            return nullptr;
        return &addWindow(std::move(doc))->document();
    });

    auto doc = makeDocument();
    packets::CurrentPacket current;
    current.tempDirectory = root / "packet";
    current.archiveType = packets::ArchiveType::Zip;
    // A packet with the id DEMO is opened as DEMO.QWK or DEMO.SU1. main creates no file under that
    // name; the contents come from current.tempDirectory.
    const std::string name = packet.kind == forge::Kind::Qwk ? packet.id + ".QWK" : packet.id + ".SU1";
    // The window is made after the packet opens, so a failure leaves nothing to close.
    if (!doc->onOpenDocument((root / name).string(), current))
        return 1;
    gui::CBWaveView* window = addWindow(std::move(doc));
    for (int i = 0; i < next; ++i)
        navigator.nextMessage(window->document());

    // Printed before the event loop starts. --pdf alone doesn't quit, so the window stays up
    // afterwards.
    if (!pdf.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        window->textView()->printTo(printer);
    }
    if (!shot.isEmpty()) {
        // The delay lets the event loop lay out and paint the frame before it is grabbed. The
        // frame as context cancels the shot if the frame is gone.
        QTimer::singleShot(1500, &frame, [&] {
            frame.grab().save(shot);
            // subWindowList returns a copy, so deleting while looping over it is allowed.
            for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList())
                delete sub;
            qtApp.quit();
        });
    }
    const int result = qtApp.exec();
    // For a frame closed by hand. The windows go while the frame, navigator and converter still
    // exist; after --shot the list is already empty.
    for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList())
        delete sub;
    return result;
}
