/*
 * Starts the program, holds what its windows share and carries out the commands that need no
 * document. The constructor wires hooks and callbacks; initInstance then loads settings, builds
 * the frame and opens the command line's packet. Opening a packet runs through unpackForOpening,
 * which fills current_, and then openDocument, which hands current_ to a new document and puts its
 * window in the frame. Menu and bar commands arrive through updateCommand and onCommand, while key
 * presses come through the application-wide event filter, which tries the user's keys before the
 * built-in accelerators. ended_ is set once the frame has closed and keeps a packet that was still
 * unpacking from being opened.
 */
#include "app/tarvelo_app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QToolBar>

#include <cstdlib>
#include <ctime>

#include "app/help_window.h"
#include "app/messages.h"
#include "app/packet_dialogs.h"
#include "app/setup_dialog.h"
#include "app/packet_files.h"
#include "app/recovery.h"
#include "app/startup.h"
#include "bluewave/tarvelo_doc.h"
#include "chrome/accel_keys_dialog.h"
#include "chrome/lock_keys.h"
#include "chrome/main_frame.h"
#include "chrome/tool_box.h"
#include "chrome/tools_dialog.h"
#include "chrome/vlist.h"
#include "framework/font_records.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "framework/template_dialog.h"
#include "packets/archiver.h"
#include "packets/temp_dirs.h"
#include "read/bwave_view.h"
#include "replies/rep_doc.h"
#include "upload/file_requests_dialog.h"
#include "upload/offline_config_dialog.h"
#include "upload/replies_dialog.h"
#include "write/tagline_dialog.h"
#include "reading/messages.h"
#include "platform/files.h"
#include "platform/qt_prompter.h"
#include "platform/temp_names.h"
#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace fs = std::filesystem;

namespace {

constexpr int kAboutDialog = 104;
constexpr int kWelcomeDialog = 142;

QString qs(std::string_view text)
{
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A Marked or Search Results window whose list is gone shows the packet
// under the packet's own name.
void dropListTitle(bluewave::CTarveloDoc& doc)
{
    std::string title = doc.title();
    // Each suffix is tried once, in this order; a title that ends in neither stays as it is.
    for (std::string_view suffix : {reading::text::MarkedSuffix, reading::text::SearchResultsSuffix})
        if (title.ends_with(suffix))
            title.erase(title.size() - suffix.size());
    doc.setTitle(std::move(title));
}

} // namespace

// qwk_ takes pacedYield_ and progress_, which the class declares ahead of it, so both exist by
// then; keep that order. The lambdas given to writeWindows_ run later: the list of children is
// empty until createFrame has made the frame, but adding a window needs the frame to be there.
CTarveloApp::CTarveloApp(settings::Store& settings, platform::Prompter& prompter,
                         platform::Yield& yield)
    : settings_(settings), prompter_(prompter), yield_(yield), replySaver_(prompter, yield),
      pacedYield_(yield), qwk_(settings, prompter, pacedYield_, progress_),
      writeWindows_(
          writeServices_, writeTemplate_, [this](CChildFrame* window) { frame_->addChild(window); },
          [this] { return frame_ ? frame_->children() : QList<CChildFrame*>{}; })
{
    // makeDocument gives these hooks to the documents, so they must be filled before the first one
    // is made.
    hooks_.replySaver = &replySaver_;
    hooks_.qwk = &qwk_;
    hooks_.packetEntry = &navigator_;
    hooks_.writeWindows = &writeWindows_;
    connectReadServices();
    connectWriteServices();
    setPrompter(&prompter_);
}

// The lambdas that capture this look up fonts, printer and frame when they are called. A font
// chosen later, or the frame, which does not exist yet, is therefore found without connecting
// again.
void CTarveloApp::connectReadServices()
{
    readServices_.printerFont = [this] { return printFont_; };
    // The printer is made at first use. Print Setup fills the same printer_, so reading windows,
    // write windows and that dialog share one set of page settings.
    readServices_.printer = [this] {
        if (!printer_)
            printer_ = std::make_unique<QPrinter>();
        return printer_.get();
    };
    readServices_.readFontChanged = [this](const QFont& font) {
        // Both forms are kept in step: readFont_ is what readFont() returns, and makeDocument
        // gives readRecord_ to documents opened from now on.
        readFont_ = font;
        readRecord_ = toFontRecord(font);
    };
    readServices_.rebuildIndices = [this](bluewave::CTarveloDoc& doc) { rebuildIndices(doc); };
    readHost_.setOpenWindow([this](bluewave::CTarveloDoc& source) { return openSecondWindow(source); });
    readHost_.setOpenReply([this](bluewave::CTarveloDoc& doc, reading::ReplyMode mode, std::uint32_t n) {
        writeWindows_.open(doc, mode, n);
    });
    readServices_.forwardMessage = [this](bluewave::CTarveloDoc& doc,
                                          const reading::ForwardedMessage& message) {
        writeWindows_.openForward(doc, message);
    };
    readServices_.getTagline = [this](bluewave::CTarveloDoc& doc) {
        getTagline(frame_.get(), settings_, doc.messageText());
    };
    readServices_.requestFiles = [](bluewave::CTarveloDoc& doc, QWidget* owner) {
        requestFiles(doc.packetDirectory(), doc.replyDirectory(), doc.packetId(), owner);
    };
    readServices_.offlineConfig = [](bluewave::CTarveloDoc& doc, QWidget* owner) {
        offlineConfig(doc.packetDirectory(), doc.replyDirectory(), doc.packetId(), owner);
    };
    readHost_.setRepliesDialog([this](bluewave::CTarveloDoc& doc, std::uint32_t, std::int32_t currentIndex) {
        return runRepliesDialog(settings_, doc, currentIndex, frame_.get());
    });
}

void CTarveloApp::connectWriteServices()
{
    writeServices_.overtypeChanged = [this](bool on) {
        // The services are connected before the frame is made, hence the test.
        if (frame_)
            frame_->setOvertype(on);
    };
    // These copy the functions set in connectReadServices, so that has to run first; copied
    // earlier, they would be empty.
    writeServices_.printer = readServices_.printer;
    writeServices_.printerFont = readServices_.printerFont;
    writeServices_.requestFiles = [](replies::CBWRepDoc& doc, QWidget* owner) {
        requestFiles(doc.packetDirectory(), doc.replyDirectory(), doc.packetId(), owner);
    };
    writeServices_.offlineConfig = [](replies::CBWRepDoc& doc, QWidget* owner) {
        offlineConfig(doc.packetDirectory(), doc.replyDirectory(), doc.packetId(), owner);
    };
}

CTarveloApp::~CTarveloApp()
{
    // Taken out before anything is torn down, so that events sent meanwhile do not reach
    // eventFilter on a half-destroyed object.
    qApp->removeEventFilter(this);
    // The help window has no parent to delete it. help_ is a QPointer and reads as null when the
    // window has already gone.
    if (help_)
        delete help_;
    setPrompter(nullptr);
}

// The arguments are joined with blanks, so an unquoted path that the shell split, such as "My
// Mail.pkt", becomes one again. The steps depend on each other: the start-up dialogs need the
// frame as parent, and the packet is opened last, when fonts, keys and recovery are done.
bool CTarveloApp::initInstance(const QStringList& args, std::unique_ptr<packets::EarlyUnpack> early)
{
    // Picture table and button sizes are read with the bars; dialogs take
    // the platform's look; the document templates are members.
    const QString given = args.join(QLatin1Char(' ')).trimmed();
    // Worked out before enterWorkingFolder, so that a relative path counts from the folder the
    // program was started in.
    const QString packet = QString::fromStdString(
        app::commandLinePacket(given.toStdString(), QDir::currentPath().toStdString()).string());
    loadRecent();
    std::srand(unsigned(std::time(nullptr)));
    createFrame();
    loadFonts();
    app::enterWorkingFolder(settings_, QDir::homePath().toStdString());
    userKeys_ = app::loadUserKeys(settings_);
    if (app::isFirstRun(settings_)) {
        showWelcome();
        showSetup();
    }
    registerVListClass();
    app::recoverAndSweep(settings_, prompter_, yield_);
    // From here on the events of the whole application pass through eventFilter, which works with
    // frame_ and userKeys_; both are ready by now.
    qApp->installEventFilter(this);
    // No packet on the command line counts as success and leaves an empty frame.
    return packet.isEmpty() || openCommandLine(given, packet, std::move(early));
}

void CTarveloApp::createFrame()
{
    frame_ = std::make_unique<CMainFrame>(settings_);
    frame_->setApplicationTarget(this);
    progress_.setOwner(frame_.get());
    // The cast is made on the address, so another kind of Yield gives null and is left alone
    // instead of throwing.
    if (auto* shown = dynamic_cast<QtYield*>(&yield_))
        shown->setRunningView(frame_.get());
    frame_->createBars();
    frame_->setCloseDocuments([this] { return closeAllDocuments(); });
    // This can run while an unpack is still waiting further up the call stack; unpackForOpening
    // looks at ended_ when that wait returns.
    frame_->setAfterClose([this] {
        ended_ = true;
        packets::sweepLeftovers(settings_);
        // The help window goes with the program; left open it would keep it running.
        if (help_)
            help_->close();
    });
    frame_->setOpenFile([this](const QString& file) { return openPacket(file); });
    // Placed before it shows, so that the window manager puts the frame's
    // corner at the saved place.
    frame_->placeFromSettings();
    frame_->show();
}

void CTarveloApp::loadFonts()
{
    readRecord_ = settings::readFont(settings_, settings::section::ReadFont);
    readFont_ = toQFont(readRecord_);
    const auto print = settings::readFont(settings_, settings::section::PrintFont);
    // Without a stored printer font the reading font of start-up is taken. It is a copy: changing
    // the reading font later leaves printFont_ alone.
    printFont_ = print ? toQFont(print) : readFont_;
}

void CTarveloApp::showWelcome()
{
    TemplateDialog welcome(kWelcomeDialog, frame_.get());
    welcome.exec();
}

void CTarveloApp::showSetup()
{
    CSetupDialog setup(settings_, frame_.get());
    setup.run();
}

// The result says whether the program goes on, not whether a packet was opened: a missing file is
// reported and still gives true.
bool CTarveloApp::openCommandLine(const QString& given, const QString& path,
                                  std::unique_ptr<packets::EarlyUnpack> early)
{
    if (!platform::fileExists(path.toStdString())) {
        // The message shows the argument as it was typed, not the resolved path.
        tell(qs(app::text::notFound(given.toStdString())));
        return true;
    }
    packets::UnpackResult result{};
    if (!unpackForOpening(path, &result, std::move(early)))
        // Stopped by the user: that asked to open nothing, not to end the program.
        return result == packets::UnpackResult::Cancelled && !ended_;
    openDocument(path);
    return true;
}

bool CTarveloApp::unpackForOpening(const QString& path, packets::UnpackResult* outcome,
                                   std::unique_ptr<packets::EarlyUnpack> early)
{
    const auto result =
        packets::unpack(path.toStdString(), settings_, prompter_, yield_, current_, std::move(early));
    // Set before the returns below, so that the caller can tell a stop by the user from a failure
    // when this gives false.
    if (outcome)
        *outcome = result;
    if (!ended_)
        return packets::archiverWasRun(result);
    // Exit was chosen during the archiver's wait: a document opened now would
    // live on in an invisible frame and keep its locks. Busy made nothing.
    if (result != packets::UnpackResult::Busy) {
        // The folder is removed while current_ still names it; the reset afterwards keeps later
        // code from using a folder that is gone.
        platform::removeTree(current_.tempDirectory);
        current_ = packets::CurrentPacket{};
    }
    return false;
}

// True means that the user has been told and the caller must return without touching current_,
// which a running unpack is still working with.
bool CTarveloApp::refuseWhileBusy()
{
    if (!packets::ArchiverSession::busy())
        return false;
    tell(qs(app::text::ArchiverBusy), platform::Icon::Exclamation);
    return true;
}

// True says that the packet was unpacked; whether openDocument then took it is not passed on.
bool CTarveloApp::openPacket(const QString& path)
{
    if (refuseWhileBusy())
        return false;
    if (!platform::fileExists(path.toStdString())) {
        tell(qs(app::text::FileNotFound));
        return false;
    }
    if (!unpackForOpening(path))
        return false;
    openDocument(path);
    return true;
}

// Documents for opened packets, new packets and second windows are all made here, so they start
// with the same hooks, template and reading font.
std::unique_ptr<bluewave::CTarveloDoc> CTarveloApp::makeDocument()
{
    auto doc = std::make_unique<bluewave::CTarveloDoc>(settings_, prompter_, yield_, &readTemplate_);
    doc->setHooks(hooks_);
    doc->setDisplayFont(readRecord_);
    return doc;
}

// Relies on current_ as the preceding unpackForOpening left it. A document that refuses is
// destroyed on return, and its path does not enter the recent list.
bool CTarveloApp::openDocument(const QString& path)
{
    auto doc = makeDocument();
    if (!doc->onOpenDocument(path.toStdString(), current_))
        return false;
    addRecent(path);
    addWindow(std::move(doc));
    return true;
}

// The document moves into the window, so the returned pointer owns nothing and is good for as long
// as the window lives.
CBWaveView* CTarveloApp::addWindow(std::unique_ptr<bluewave::CTarveloDoc> doc)
{
    CBWaveView* window = createReadWindow(std::move(doc), readServices_);
    frame_->addChild(window);
    return window;
}

bluewave::CTarveloDoc* CTarveloApp::openSecondWindow(bluewave::CTarveloDoc& source)
{
    auto doc = makeDocument();
    // The source's packet is unpacked already, so this goes by neither unpackForOpening nor the
    // recent list. Null means that the document refused.
    if (!doc->openSecondWindow(source))
        return nullptr;
    return &addWindow(std::move(doc))->document();
}

void CTarveloApp::rebuildIndices(bluewave::CTarveloDoc& doc)
{
    // A rebuild that changed nothing the windows rely on ends here, and they keep their place.
    if (!qwk_.rebuildIndices(doc).mustReenter())
        return;
    // The rebuild removed Personal.Idx and the list file of every window on
    // the packet; a window left as it was would read its area's records in
    // file order as if they were its list. Each enters the packet anew.
    std::vector<bluewave::CTarveloDoc*> docs{&doc};
    // Windows belong to the same packet when their packet directories are equal. doc is in the
    // list already and is skipped by its address. The list is complete before the first document
    // enters anew, so nothing that happens then can disturb the search.
    for (CChildFrame* child : frame_->children())
        if (auto* view = qobject_cast<CBWaveView*>(child);
            view && &view->document() != &doc && view->document().packetDirectory() == doc.packetDirectory())
            docs.push_back(&view->document());
    for (bluewave::CTarveloDoc* each : docs) {
        // The rebuild ran on doc, so its packet id is carried over to the other windows; for doc
        // itself this changes nothing.
        each->setPacketId(doc.packetId());
        // Without Personal.Idx the Personal list is empty; the first call makes it.
        each->buildPersonalIndex();
        dropListTitle(*each);
        navigator_.enterPacket(*each);
    }
}

bool CTarveloApp::closeAllDocuments()
{
    // Every packet is asked; a window whose packet has closed goes at once,
    // so one Cancel leaves the remaining ones open and whole.
    for (CChildFrame* child : frame_->children()) {
        // The first refusal ends the walk, and false tells the frame's close that documents are
        // still open.
        if (!child->queryClose())
            return false;
        child->setProperty("closed", true);
        if (QWidget* sub = child->parentWidget()) {
            // The window is a child of its sub-window and is destroyed with it. deleteLater puts
            // that off until control is back in the event loop, so the pointers in the list being
            // walked stay valid; hiding makes the window vanish at once.
            child->setAttribute(Qt::WA_DeleteOnClose, false);
            sub->hide();
            sub->deleteLater();
        }
    }
    return true;
}

void CTarveloApp::fileOpen()
{
    // Asked before the dialog, to spare the user a choice that would be refused. openPacket asks
    // again, since an archiver may have started while the dialog was open.
    if (refuseWhileBusy())
        return;
    COpenPacketDialog dialog(settings_, frame_.get());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    openPacket(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

void CTarveloApp::fileNew()
{
    if (refuseWhileBusy())
        return;
    CNewPacketDialog dialog(settings_, frame_.get());
    if (dialog.exec() != QDialog::Accepted || !dialog.chosen())
        return;
    const std::string id = app::packetIdOf(*dialog.chosen());
    if (id.empty())
        return;
    // A new packet needs no unpacking: made brings its own CurrentPacket, so current_ is left
    // alone and nothing is added to the recent list.
    auto made = app::createNewReplyPacket(app::mailFolder(settings_), id, settings_, prompter_);
    if (!made)
        return;
    auto doc = makeDocument();
    if (doc->onNewDocument(made->current, made->packetId))
        addWindow(std::move(doc));
}

void CTarveloApp::deletePackets()
{
    deletePacketFiles(chooseFilesToDelete(settings_, frame_.get()));
}

void CTarveloApp::deletePacketFiles(const QStringList& files)
{
    // Nothing chosen means no question.
    if (files.isEmpty())
        return;
    if (askYesNo(qs(app::text::DeleteSelectedPackets)) != platform::Answer::Yes)
        return;
    std::vector<fs::path> paths;
    for (const QString& file : files)
        paths.emplace_back(file.toStdString());
    // deleteFiles returns the path it failed on, or nothing when all went well; the message names
    // that path.
    if (const auto failed = app::deleteFiles(paths))
        tell(qs(app::text::cannotDeleteFile(failed->string())), platform::Icon::Stop);
}

// index counts from zero, with the newest packet first; one outside the list is ignored. An entry
// whose file is missing is reported but keeps its place.
void CTarveloApp::openRecent(int index)
{
    if (index < 0 || index >= recent_.size())
        return;
    const QString path = recent_.at(index);
    if (!platform::fileExists(path.toStdString())) {
        tell(qs(app::text::FileNotFound));
        return;
    }
    openPacket(path);
}

void CTarveloApp::loadRecent()
{
    recent_.clear();
    // The keys count from 1. Empty ones are skipped, so gaps close up: with only keys 1 and 3
    // filled, the list has two entries and key 3's packet is the second.
    for (int n = 1; n <= settings::key::kRecentFileCount; ++n) {
        const std::string path = settings_.readString(settings::section::RecentFileList,
                                                      settings::recentFileKey(n));
        if (!path.empty())
            recent_.append(QString::fromStdString(path));
    }
}

void CTarveloApp::saveRecent()
{
    for (int n = 1; n <= settings::key::kRecentFileCount; ++n) {
        const QString path = recent_.value(n - 1);
        // value() gives an empty string past the end of the list. It is written only over a key
        // that exists, to blank an old entry, and no empty keys are created. With two packets and
        // a third key left from before, key 3 becomes empty and loadRecent skips it.
        if (!path.isEmpty() || settings_.hasKey(settings::section::RecentFileList, settings::recentFileKey(n)))
            settings_.writeString(settings::section::RecentFileList, settings::recentFileKey(n),
                                  path.toStdString());
    }
}

void CTarveloApp::addRecent(const QString& path)
{
    // The absolute path keeps the entry right when the working folder changes.
    const QString full = QFileInfo(path).absoluteFilePath();
    // The settings file holds a value on one line: cut at the break, the
    // entry would name another file.
    if (full.contains(QLatin1Char('\n')) || full.contains(QLatin1Char('\r')))
        return;
    // Removing before prepending moves a known packet to the top without a duplicate: A, B, C
    // becomes C, A, B when C is opened again.
    recent_.removeAll(full);
    recent_.prepend(full);
    while (recent_.size() > settings::key::kRecentFileCount)
        recent_.removeLast();
    saveRecent();
}

void CTarveloApp::printerFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, printFont_, frame_.get());
    if (!ok)
        return;
    // The print services read printFont_ when they are called, so windows already open use the new
    // font too.
    printFont_ = font;
    settings::writeFont(settings_, settings::section::PrintFont, toFontRecord(font));
}

void CTarveloApp::about()
{
    TemplateDialog dialog(kAboutDialog, frame_.get());
    dialog.setControlText(1000, loadString(ids::AppTitle) + loadString(ids::Version)
                                    + qs(app::kVersionText));
    // The date is the day this source file was compiled, which can be earlier than the day the
    // program was linked.
    dialog.setControlText(1001, loadString(ids::BuildDate) + QStringLiteral(__DATE__));
    dialog.exec();
}

void CTarveloApp::showHelp(const QString& page)
{
    // One help window serves all requests. If it has been destroyed, the QPointer is null and a
    // new one is made. It has no parent, so it is a window of its own, and the frame's keys do not
    // act in it.
    if (!help_)
        help_ = new CHelpWindow();
    help_->showPage(page);
}

QString CTarveloApp::contextPage() const
{
    return frame_->activeChild() ? QStringLiteral("reading.html") : QStringLiteral("index.html");
}

// The flag, the cursor and the interceptor belong together: leaveContextHelp undoes all three.
void CTarveloApp::enterContextHelp()
{
    contextHelp_ = true;
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    frame_->setInterceptor([this](int id) { return contextHelpFor(id); });
}

void CTarveloApp::leaveContextHelp()
{
    // Override cursors form a stack. Without this test a second call would take off a cursor that
    // someone else had set.
    if (!contextHelp_)
        return;
    contextHelp_ = false;
    QApplication::restoreOverrideCursor();
    frame_->setInterceptor({});
}

bool CTarveloApp::contextHelpFor(int id)
{
    // The mode ends first, so it serves one command and the next one runs as usual.
    leaveContextHelp();
    // The recent packets share one help topic: RecentFirst + 2 leads to the same anchor as
    // RecentFirst.
    if (id > cmd::RecentFirst && id <= cmd::RecentLast)
        id = cmd::RecentFirst;
    showHelp(QStringLiteral("commands.html#c%1").arg(id));
    return true;
}

bool CTarveloApp::updateCommand(CmdUI& ui)
{
    const int id = ui.id();
    if (id >= cmd::RecentFirst && id <= cmd::RecentLast) {
        const int index = id - cmd::RecentFirst;
        if (index < recent_.size()) {
            QString shown = QDir::toNativeSeparators(recent_.at(index));
            // A single & in a menu text marks the mnemonic, so those in the path are doubled: the
            // first entry R&D.pkt becomes "&1 R&&D.pkt" and reads "1 R&D.pkt" with the digit
            // underlined.
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            ui.setText(QStringLiteral("&%1 %2").arg(index + 1).arg(shown));
        } else {
            // With an empty list the first place shows a disabled "Recent File"; other unused
            // places get no text.
            ui.setText(index == 0 ? QStringLiteral("Recent File") : QString());
            ui.enable(false);
        }
        return true;
    }
    // These are the same commands as in the switch of onCommand. One added there has to be added
    // here too.
    switch (id) {
    case cmd::FileOpen:
    case cmd::FileNew:
    case cmd::DeletePackets:
    case cmd::PrinterFont:
    case cmd::PrintSetup:
    case cmd::About:
    case cmd::Exit:
    case cmd::HelpIndex:
    case cmd::DefaultHelp:
    case cmd::HelpUsing:
    case cmd::ContextHelp:
    case cmd::Help:
    case cmd::ToolBarTools:
    case cmd::ToolBoxTools:
    case cmd::Accelerators:
    case cmd::Setup:
        return true;
    default:
        return false;
    }
}

bool CTarveloApp::onCommand(int id)
{
    if (id >= cmd::RecentFirst && id <= cmd::RecentLast) {
        openRecent(id - cmd::RecentFirst);
        return true;
    }
    switch (id) {
    case cmd::FileNew: fileNew(); return true;
    case cmd::FileOpen: fileOpen(); return true;
    case cmd::DeletePackets: deletePackets(); return true;
    case cmd::PrinterFont: printerFont(); return true;
    case cmd::PrintSetup: {
        if (!printer_)
            printer_ = std::make_unique<QPrinter>();
        QPageSetupDialog dialog(printer_.get(), frame_.get());
        dialog.exec();
        return true;
    }
    case cmd::About: about(); return true;
    case cmd::Setup: showSetup(); return true;
    // Exit takes the same way as closing the frame by hand, so the documents are asked through
    // closeAllDocuments.
    case cmd::Exit: frame_->close(); return true;
    case cmd::HelpIndex:
    case cmd::DefaultHelp: showHelp(QStringLiteral("index.html")); return true;
    case cmd::HelpUsing: showHelp(QStringLiteral("using_help.html")); return true;
    case cmd::Help: showHelp(contextPage()); return true;
    case cmd::ContextHelp: enterContextHelp(); return true;
    case cmd::ToolBarTools:
    case cmd::ToolBoxTools: {
        const app::Bar bar = id == cmd::ToolBarTools ? app::Bar::ToolBar : app::Bar::ToolBox;
        // The bar is rebuilt only when the dialog reports a change to take over.
        if (runToolsDialog(settings_, bar, frame_.get()))
            frame_->reloadBar(bar);
        return true;
    }
    case cmd::Accelerators:
        runAccelKeysDialog(settings_, frame_.get());
        // Read again however the dialog ended; after Cancel the stored table is the one already in
        // use.
        userKeys_ = app::loadUserKeys(settings_);
        return true;
    default: return false;
    }
}

// A key press is first sent to the QWindow, which is no QWidget and fails the cast, so it is not
// translated at that stage. An open dialog or menu keeps its keys to itself, and windows other
// than the frame do too.
bool CTarveloApp::keyBelongsToFrame(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !frame_ || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    return widget->window() == frame_.get();
}

bool CTarveloApp::translateUserKey(QKeyEvent* event)
{
    // A modifier pressed alone is no key of the table.
    const int key = event->key();
    const bool modifierAlone =
        key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt;
    // virtualKeyCode has codes for the modifiers as well (Shift gives 16), so they are set to 0
    // here.
    const int code = modifierAlone ? 0 : virtualKeyCode(key);
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int flags = (mods & Qt::ControlModifier ? app::modifier::kCtrl : 0)
        | (mods & Qt::ShiftModifier ? app::modifier::kShift : 0)
        | (mods & Qt::AltModifier ? app::modifier::kAlt : 0);
    CChildFrame* child = frame_->activeChild();
    const int command = app::matchUserKey(userKeys_, code, flags, child && child->isWriteWindow());
    if (command == 0)
        return false;
    // The key counts as used whatever the command does, so an accelerator on the same key is not
    // tried after it.
    frame_->execute(command);
    return true;
}

bool CTarveloApp::translateAccelerator(QKeyEvent* event)
{
    const QKeySequence pressed(event->keyCombination());
    for (const auto& [key, id] : Resources::instance().accelerators()) {
        if (key.matches(pressed) != QKeySequence::ExactMatch)
            continue;
        // The first entry that matches decides. If its command is disabled, the search ends and
        // the key goes on to the focused widget as ordinary input.
        if (frame_->query(id).enabled()) {
            frame_->execute(id);
            return true;
        }
        return false;
    }
    return false;
}

bool CTarveloApp::eventFilter(QObject* watched, QEvent* event)
{
    // Escape ends the help mode and is swallowed, so it does not also act on the focused widget.
    if (contextHelp_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        leaveContextHelp();
        return true;
    }
    if (contextHelp_ && event->type() == QEvent::MouseButtonPress) {
        // A click on a menu or a button names its command; anywhere else the
        // help of that window is shown.
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool commandPlace = widget
            && (qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget)
                || qobject_cast<QToolBar*>(widget->parentWidget()) || qobject_cast<CToolBox*>(widget));
        if (!commandPlace) {
            leaveContextHelp();
            showHelp(contextPage());
            return true;
        }
    }
    // A key press reaches its window first and then each widget on the way;
    // the window sees it once.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key held down repeats its press; the repeats must not be noted as presses of their
        // own.
        if (key->key() == Qt::Key_ScrollLock && !key->isAutoRepeat())
            noteScrollLockPress();
    }
    if (event->type() == QEvent::KeyPress && keyBelongsToFrame(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key that was translated stops here, so it is not typed into the text as well.
        if (translateUserKey(key) || translateAccelerator(key))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarvelo::gui
