/*
 * Joins the header form and the text editor in one window over a reply document it owns, and
 * decides when that window may close. A close is first put to the document; once it agrees,
 * closeDecided sets decided_, and the close it then starts passes queryClose without a second
 * question. Commands the panes do not take reach this class, the last in commandChain. Closing and
 * placement act on the enclosing MDI subwindow if there is one, otherwise on the window itself.
 */
#include "write/reply_view.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "framework/font_records.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "platform/files.h"
#include "replies/netmail.h"
#include "replies/rep_doc.h"
#include "replies/reply_export.h"
#include "replies/texts.h"
#include "settings/keys.h"
#include "settings/settings.h"
#include "write/carbon_copy_dialog.h"
#include "write/netmail_dialog.h"
#include "write/reply_hdr_view.h"
#include "write/reply_text_view.h"
#include "write/write_services.h"
#include "write/write_texts.h"

namespace tarvelo::gui {

namespace {

// Less 10000 this is also the string id of the export dialog's title: 50000 gives 40000.
constexpr int kMessageExport = 50000;
constexpr int kViewFont = 50006;
constexpr int kRequestFiles = 50008;
constexpr int kOfflineConfig = 50018;
constexpr int kSavePosition = 50043;
constexpr int kCarbonCopy = 50044;
constexpr int kRimeRouting = 50049;
constexpr int kRimeReceipt = 50056;

QString qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

CBWReplyView::CBWReplyView(std::unique_ptr<replies::CBWRepDoc> doc, WriteServices& services, bool newMessage,
                           QWidget* parent)
    : CChildFrame(parent), doc_(std::move(doc)), services_(services), newMessage_(newMessage),
      splitter_(new QSplitter(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("WriteWindow"));
    setWindowTitle(qs(doc_->title()));
    // Neither pane can be dragged down to nothing.
    splitter_->setChildrenCollapsible(false);
    // The editor is made first because the form's constructor takes a reference to it. The
    // addWidget calls below then put the form on top.
    text_ = new CBWReplyTextVw(*doc_, services_, splitter_);
    header_ = new CBWReplyHdrVw(*doc_, services_, *text_, splitter_);
    splitter_->addWidget(header_);
    splitter_->addWidget(text_);
    // Extra height goes to the text when the window grows; the form keeps its own.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    fitHeaderPane(header_->paneHeight());
    // A new reply font changes the height the form's rows need, so the split is set again.
    connect(header_, &CBWReplyHdrVw::heightChanged, this, &CBWReplyView::fitHeaderPane);
    // Focus given to the window lands in the text.
    setFocusProxy(text_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    netmail_ = std::make_unique<NetmailDialogAsker>(this);
    // The document gets a bare pointer, which the destructor has to take back.
    doc_->setNetmailAsker(netmail_.get());
}

// The splitter is deleted by hand because QObject would delete it only after doc_ is gone, while
// the text pane's destructor still calls the document.
CBWReplyView::~CBWReplyView()
{
    // netmail_ is declared after doc_ and so is destroyed before it; the document must not be left
    // with a pointer to it.
    doc_->setNetmailAsker(nullptr);
    // The panes leave the document before it goes.
    delete splitter_;
}

// Gives the form exactly the height it asks for and the text the rest. For a form of 120 in a
// splitter of 400 the sizes are 120 and 280. Before layout the splitter may be smaller than the
// form, and then the text still gets one pixel.
void CBWReplyView::fitHeaderPane(int height)
{
    header_->setMinimumHeight(height);
    const int total = qMax(splitter_->height(), height + 1);
    splitter_->setSizes({height, total - height});
}

void CBWReplyView::showEvent(QShowEvent* event)
{
    CChildFrame::showEvent(event);
    // Done on the first show only, when the splitter has a real height; later shows keep the
    // division the user has chosen.
    if (!placed_) {
        placed_ = true;
        fitHeaderPane(header_->paneHeight());
        text_->setFocus();
    }
}

std::vector<CommandTarget*> CBWReplyView::commandChain()
{
    // The form takes the clipboard commands while one of its fields has
    // the focus; everything else is the editor's.
    if (header_->isAncestorOf(QApplication::focusWidget()))
        return {header_, text_, this};
    return {text_, this};
}

// --- closing ----------------------------------------------------------------------

bool CBWReplyView::neverEdited() const
{
    // The initial text goes through the same conversion as in the editor's constructor, so line
    // ends do not count as a difference. Text typed and then deleted again leaves the two equal.
    return !doc_->isModified() && text_->toPlainText() == fromReplyBytes(doc_->initialText());
}

// Closes without asking, so callers must have settled the reply's fate first.
void CBWReplyView::closeDecided()
{
    // Set before close(), which leads back into queryClose.
    decided_ = true;
    // The packet's close sequence passes over a window on its way out.
    setProperty("closed", true);
    placementWidget()->close();
}

// Handles closes that start elsewhere, such as the window's own close button. Any result but
// Closed keeps the window open.
bool CBWReplyView::queryClose()
{
    if (decided_)
        return true;
    return doc_->closeWindow() == replies::CloseResult::Closed;
}

void CBWReplyView::saveAndClose()
{
    // Saved, an untouched new message would go out with no To and no Subject.
    if (newMessage_ && neverEdited()) {
        // Nothing is saved on this path.
        closeDecided();
        return;
    }
    // On any other result the window stays open with decided_ still false, so a later close asks
    // the document again.
    if (doc_->saveAndClose() == replies::CloseResult::Closed)
        closeDecided();
}

bool CBWReplyView::closeForPacket()
{
    if (QWidget* sub = placementWidget(); sub != this) {
        // Brings the window to the front, so that the user sees which reply the question is about.
        if (auto* mdi = qobject_cast<QMdiSubWindow*>(sub); mdi && mdi->mdiArea())
            mdi->mdiArea()->setActiveSubWindow(mdi);
    }
    // Cancel alone stops the close; for any other answer the window goes.
    if (doc_->closeForPacket() == platform::Answer::Cancel)
        return false;
    closeDecided();
    return true;
}

// The window stays open unless the document reports that it is done with the reply.
void CBWReplyView::carbonCopy(const std::vector<std::string>& names)
{
    if (doc_->carbonCopy(names) == replies::CloseResult::Closed)
        closeDecided();
}

void CBWReplyView::runCarbonCopy()
{
    // Without an answer from the dialog nothing is saved and the window stays.
    if (const auto names = askCarbonCopies(this, services_.settings))
        carbonCopy(*names);
}

// --- placement -----------------------------------------------------------------------

QWidget* CBWReplyView::placementWidget() const
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // The cast lets const callers such as sizeHint's neighbours get a widget that can be closed,
    // moved or saved.
    return sub ? static_cast<QWidget*>(sub) : const_cast<CBWReplyView*>(this);
}

// Built anew for each call from the settings and the window's key, so no placement state is held
// here.
WindowPlacement CBWReplyView::placement() const
{
    return WindowPlacement(services_.settings, settings::key::WriteWindow);
}

QSize CBWReplyView::sizeHint() const
{
    const auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget());
    // Three quarters of the MDI area each way: 1000 by 800 gives 750 by 600.
    return sub && sub->mdiArea() ? sub->mdiArea()->viewport()->size() * 3 / 4 : CChildFrame::sizeHint();
}

void CBWReplyView::placeSubWindow(QMdiSubWindow* sub)
{
    // By default the window reaches the client area's right and bottom edges.
    QRect fallback = sub->geometry();
    if (sub->mdiArea()) {
        const QSize area = sub->mdiArea()->viewport()->size();
        // QRect's right and bottom are inclusive, hence the minus 1: in an area 800 wide the last
        // column is 799. The top left corner stays where the MDI area put it.
        fallback.setRight(area.width() - 1);
        fallback.setBottom(area.height() - 1);
    }
    placement().show(*sub, fallback);
}

void CBWReplyView::savePosition()
{
    placement().save(*placementWidget());
}

// --- commands ----------------------------------------------------------------------

void CBWReplyView::chooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, toQFont(doc_->replyFont()), this, QString(),
                                            QFontDialog::MonospacedFonts);
    // The font goes to the document, not to the panes; the text pane reads it from there when the
    // font hint arrives.
    if (ok)
        doc_->setReplyFont(toFontRecord(font));
}

// A failure is reported to the user here, so callers need not do it again.
bool CBWReplyView::exportTo(const QString& path)
{
    if (replies::exportReply(*doc_, path.toStdString()))
        return true;
    services_.prompter.tell(std::string(replies::text::CantWrite) + path.toStdString(), platform::Icon::Exclamation);
    return false;
}

void CBWReplyView::chooseExportFile()
{
    QString folder = QString::fromStdString(services_.settings.get(settings::key::ExportMsgPath));
    // With no export folder in the settings the dialog starts in the current directory.
    if (folder.isEmpty())
        folder = QDir::currentPath();
    const QString start = QDir(folder).filePath(qs(replies::kDefaultReplyExportName));
    // The reply is added to the end of the file: no question about replacing it.
    const QString path = QFileDialog::getSaveFileName(this, loadString(kMessageExport - 10000), start,
                                                      write_text::TextFilesFilter, nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog gives an empty path.
    if (!path.isEmpty())
        exportTo(path);
}

bool CBWReplyView::updateCommand(CmdUI& ui)
{
    const bool blueWave = doc_->packetKind() == bluewave::PacketKind::BlueWave;
    switch (ui.id()) {
    case cmd::FileClose:
    case cmd::FileSave:
    case kViewFont:
    case kMessageExport:
    case kCarbonCopy:
        return true;
    case kRequestFiles:
        // Needs both a Blue Wave packet and a service to carry the command out; the offline
        // configuration below has the same rule.
        ui.enable(blueWave && services_.requestFiles);
        return true;
    case kOfflineConfig:
        ui.enable(blueWave && services_.offlineConfig);
        return true;
    case kRimeRouting:
    case kRimeReceipt:
        ui.enable(doc_->routingAvailable());
        return true;
    case kSavePosition:
        // Not offered while minimized, when the window is not at its working size.
        ui.enable(!placementWidget()->isMinimized());
        return true;
    default:
        return false;
    }
}

bool CBWReplyView::onCommand(int id)
{
    switch (id) {
    case cmd::FileClose:
    // Save shares the path of Close, so a successful save also closes the window.
    case cmd::FileSave:
        saveAndClose();
        return true;
    case kViewFont:
        chooseFont();
        return true;
    case kMessageExport:
        chooseExportFile();
        return true;
    case kCarbonCopy:
        runCarbonCopy();
        return true;
    case kRequestFiles:
        // Checked here as well, since calling an empty std::function would throw.
        if (services_.requestFiles)
            services_.requestFiles(*doc_, this);
        return true;
    case kOfflineConfig:
        if (services_.offlineConfig)
            services_.offlineConfig(*doc_, this);
        return true;
    case kRimeRouting:
    case kRimeReceipt:
        // One call serves both commands; its argument is true for the receipt and false for plain
        // routing.
        doc_->insertRouting(id == kRimeReceipt);
        return true;
    case kSavePosition:
        savePosition();
        return true;
    default:
        return false;
    }
}

} // namespace tarvelo::gui
