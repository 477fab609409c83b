/*
 * Opens a forged Blue Wave packet in a real Read Window and tells when a widget has been painted.
 * The packet is forged or found in the data folder, copied into a work folder, opened as a
 * document there, and handed to a window that then enters area 1. The document points at members
 * of PacketWindow, so it must not outlive them. For a measurement, a PaintCounter watches the
 * widget while paintNow drives its top-level window until the count rises.
 */
#include "list_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

#include <stdexcept>

#include "bluewave/packet_files.h"
#include "forge.h"
#include "packets/unpack.h"
#include "platform/profile.h"
#include "settings/keys.h"

namespace tarvelo::bench {

// The folder name and options, variant included, have to stay equal to those tarvelo_bench uses,
// since whichever program forges first serves both from a shared folder.
fs::path randomBlueWavePacket(const fs::path& dataDir, std::uint64_t count, unsigned areas)
{
    const std::string name = "bw-" + std::to_string(count) + "-" + std::to_string(areas);
    const fs::path dir = dataDir / name;
    if (fs::exists(dir))
        return dir;
    // Forged under a scratch name and renamed, so an interrupted run leaves
    // no half packet that a later run would take for a whole one.
    const fs::path scratch = dataDir / (name + ".partial");
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    forge::RandomOptions o;
    o.kind = forge::Kind::BlueWave;
    o.count = count;
    o.variant = 7;
    o.areas = areas;
    forge::writeRandomUnpacked(o, scratch);
    fs::rename(scratch, dir);
    return dir;
}

platform::Answer AgreeingPrompter::ask(const platform::Message& message)
{
    switch (message.buttons) {
    case platform::Buttons::Ok:
    case platform::Buttons::OkCancel:
        return platform::Answer::Ok;
    default:
        return platform::Answer::Yes;
    }
}

namespace {

// Only ASCII letters are raised, so the locale plays no part and "random.dat" matches as well as
// "RANDOM.DAT".
bool isDat(const fs::path& file)
{
    std::string ext = file.extension().string();
    for (char& c : ext)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ext == ".DAT";
}

// The texts are only read, so they are linked when the folders allow it.
void copyPacket(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    fs::permissions(to, fs::perms::owner_all);
    for (const auto& e : fs::directory_iterator(from)) {
        const fs::path target = to / e.path().filename();
        std::error_code ec;
        if (isDat(e.path()))
            fs::create_hard_link(e.path(), target, ec);
        // Copies two kinds of file: those that are not .DAT, and a .DAT whose link failed, for
        // instance across file systems. The error code is new for each file, so one failure does
        // not affect the next.
        if (!isDat(e.path()) || ec)
            fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing);
    }
}

// Runs inside the initializer of store_, so the folders exist before the settings and the members
// built on them.
fs::path prepared(const fs::path& root)
{
    for (const char* sub : {"tmp", "mail", "replies"})
        fs::create_directories(root / sub);
    // the engine refuses a temporary root others can enter
    fs::permissions(root / "tmp", fs::perms::owner_all);
    return root / "TARVELO.INI";
}

} // namespace

PacketWindow::PacketWindow(const fs::path& packet, const fs::path& workDir)
    : root_(workDir),
      store_(platform::ProfileFile(prepared(workDir))),
      converter_(store_, prompter_, yield_, progress_),
      navigator_(store_, prompter_, &host_),
      services_{store_, prompter_, navigator_}
{
    store_.set(settings::key::TempDir, (root_ / "tmp").string());
    store_.set(settings::key::DefaultMailPath, (root_ / "mail").string());
    store_.set(settings::key::ReplyPath, (root_ / "replies").string());
    store_.set(settings::key::SaveLast, 0);
    copyPacket(packet, root_ / "packet");

    auto doc = makeDocument();
    packets::CurrentPacket current;
    // The document gets a folder that is already unpacked. No RANDOM.SU1 is written here; only its
    // path is passed on.
    current.tempDirectory = root_ / "packet";
    current.archiveType = packets::ArchiveType::Zip;
    if (!doc->onOpenDocument((root_ / "RANDOM.SU1").string(), current))
        throw std::runtime_error("the packet in " + packet.string() + " did not open");
    mdi_.resize(900, 700);
    mdi_.show();
    // The window takes the document over and doc is empty from here on, which is why the code
    // below asks the window for it.
    window_ = gui::createReadWindow(std::move(doc), services_);
    QMdiSubWindow* sub = mdi_.addSubWindow(window_);
    window_->placeSubWindow(sub);

    // Mail to the reader opens the Personal list first; the benchmarks
    // want the area.
    bluewave::CTarveloDoc& opened = window_->document();
    const auto area = bluewave::readMixFor(opened.packetFile(".MIX"), "1");
    if (!area)
        throw std::runtime_error("the packet has no area 1");
    navigator_.enterArea(opened, *area);
}

// subWindowList returns its list by value, so deleting sub-windows does not disturb the loop. Each
// one takes the Read Window inside it along.
PacketWindow::~PacketWindow()
{
    // The window owns a document that uses the settings and the template.
    for (QMdiSubWindow* sub : mdi_.subWindowList())
        delete sub;
}

// The hooks and the template are raw pointers into this object. They are set before the caller
// opens the packet, so the document has them from the start.
std::unique_ptr<bluewave::CTarveloDoc> PacketWindow::makeDocument()
{
    auto doc = std::make_unique<bluewave::CTarveloDoc>(store_, prompter_, yield_, &template_);
    bluewave::DocHooks hooks;
    hooks.packetEntry = &navigator_;
    hooks.qwk = &converter_;
    doc->setHooks(hooks);
    return doc;
}

// The watched widget becomes the parent and deletes the counter, so callers create it with new and
// never free it.
PaintCounter::PaintCounter(QWidget* watched) : QObject(watched)
{
    watched->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++count_;
    // The base class returns false, so the paint still reaches the widget; it is counted just
    // before the widget handles it.
    return QObject::eventFilter(watched, event);
}

bool paintNow(QWidget& top, const PaintCounter& seen, int before)
{
    QEvent request(QEvent::UpdateRequest);
    // sendEvent returns only after the event is handled, so a paint it causes is already counted
    // and the loop below is not entered.
    QCoreApplication::sendEvent(&top, &request);
    // A window shown for the first time paints when it is exposed.
    const QDeadlineTimer deadline(10000);
    // Each turn handles events for at most 10 ms, and the deadline of 10 seconds keeps a window
    // that never paints from hanging the run.
    while (seen.count() == before && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return seen.count() > before;
}

} // namespace tarvelo::bench
