/*
 * Hosts one packet document in a window split into a header pane above a text pane, and turns menu
 * commands into work on that document. updateCommand decides how an id is shown and onCommand
 * carries it out, so the two have to agree on the ids they know. Moves through the packet go to
 * the navigator, optional features to callbacks in ReadServices. Both panes and the title follower
 * depend on the document, so they must be gone before it is. Size and position are those of the
 * MDI sub-window around this widget, when there is one.
 */
#include "read/bwave_view.h"

#include <QFontDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/messages.h"
#include "bluewave/doc_texts.h"
#include "bluewave/tarvelo_doc.h"
#include "chrome/window_placement.h"
#include "framework/font_records.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "packets/archiver.h"
#include "platform/process.h"
#include "read/ansi_handover.h"
#include "read/areas_dialog.h"
#include "read/display_text.h"
#include "read/export_file.h"
#include "read/find_dialog.h"
#include "read/forward_dialog.h"
#include "read/header_view.h"
#include "read/messages_dialog.h"
#include "read/msg_text_view.h"
#include "read/read_services.h"
#include "reading/commands.h"
#include "reading/navigator.h"
#include "settings/fonts.h"
#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace command = reading::command;

namespace {

constexpr int kViewFont = 50006;
constexpr int kViewAnsi = 50035;
constexpr int kSavePosition = 50043;
constexpr int kMessageExport = 50000;
constexpr int kGetTagline = 50034;
constexpr int kForward = 50062;

// Ids handed whole to the navigator. updateCommand and onCommand both ask here, so an id added to
// the switch becomes known to both at once. Sort commands come in through the default, where an id
// without a sort mode yields false. kMessagesList stays out because the window has its own answer
// when the navigator declines it.
bool isNavigation(int id)
{
    switch (id) {
    case command::kNextMessage:
    case command::kPreviousMessage:
    case command::kNextArea:
    case command::kPreviousArea:
    case command::kReadPersonal:
    case command::kMoveToReplies:
    case command::kNewWindow:
    case command::kMessageEnter:
    case command::kMessageReply:
        return true;
    default:
        return reading::sortModeOfCommand(id).has_value();
    }
}

// Keeps the window's title with the document's (list windows add to it).
class TitleFollower final : public platform::ViewSink {
public:
    explicit TitleFollower(QWidget& window) : window_(window) {}
    // The hint is ignored: whatever changed, the title is read afresh. The plain reference to the
    // window holds because the window owns this object and takes it off the document in its
    // destructor.
    void onUpdate(platform::Document& document, int) override
    {
        window_.setWindowTitle(QString::fromStdString(document.title()));
    }

private:
    QWidget& window_;
};

} // namespace

// The parameter doc is empty once the initialiser list has moved it, so the body works through
// doc_ only.
CBWaveView::CBWaveView(std::unique_ptr<bluewave::CTarveloDoc> doc, ReadServices& services,
                       QWidget* parent)
    : CChildFrame(parent), doc_(std::move(doc)), services_(services),
      splitter_(new QSplitter(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("ReadWindow"));
    setWindowTitle(QString::fromStdString(doc_->title()));
    splitter_->setChildrenCollapsible(false);
    header_ = new CTarveloView(*doc_, splitter_);
    text_ = new CMsgTextView(*doc_, services_, splitter_);
    // The order fixes the indexes used below: 0 is the header, which keeps its height when the
    // window grows, and 1 the text, which takes the extra space.
    splitter_->addWidget(header_);
    splitter_->addWidget(text_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    header_->setFocusTarget(text_);
    header_->setMinimumHeight(header_->lineHeight());
    // The text gets what the header leaves: 480 high with a header of 90 gives 390. qMax keeps it
    // at 1 or more when the header is taller than the window.
    splitter_->setSizes({header_->paneHeight(), qMax(1, height() - header_->paneHeight())});
    setFocusProxy(text_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    titleFollower_ = std::make_unique<TitleFollower>(*this);
    doc_->addView(*titleFollower_);
}

CBWaveView::~CBWaveView()
{
    // The views leave the document before it goes.
    doc_->removeView(*titleFollower_);
    // Deletes both panes with it. Left to the QWidget destructor they would go after the members,
    // when doc_ has already been freed.
    delete splitter_;
}

std::vector<CommandTarget*> CBWaveView::commandChain()
{
    return {text_, this};
}

// True means refused, so callers must stop: queryClose keeps the window open, and Save Replies
// does nothing yet still counts as handled.
bool CBWaveView::refuseWhileArchiving()
{
    // The close sequence and Save Replies pack with an archiver; inside the
    // wait for another one they would fail and say the replies were lost.
    if (!packets::ArchiverSession::busy())
        return false;
    services_.prompter.tell(std::string(app::text::ArchiverBusy), platform::Icon::Exclamation);
    return true;
}

// The archiver check comes first because saveModified may start packing. After that its result
// alone decides whether the window closes.
bool CBWaveView::queryClose()
{
    if (refuseWhileArchiving())
        return false;
    return doc_->saveModified();
}

// The header is fitted on the first show only; later shows, as after hiding, leave the splitter
// where the user dragged it.
void CBWaveView::showEvent(QShowEvent* event)
{
    CChildFrame::showEvent(event);
    if (!placed_) {
        placed_ = true;
        header_->fitPane();
    }
}

// --- placement -------------------------------------------------------------------

bool CBWaveView::wantsMaximised() const
{
    return placement().wantsMaximised();
}

WindowPlacement CBWaveView::placement() const
{
    return WindowPlacement(services_.settings, settings::key::ReadWindow);
}

// In an MDI area the frame that moves, minimises and closes is the parent QMdiSubWindow, not this
// widget. Without such a parent the window stands for itself; the cast is there because callers
// need to change the widget a const method returns.
QWidget* CBWaveView::placementWidget() const
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    return sub ? static_cast<QWidget*>(sub) : const_cast<CBWaveView*>(this);
}

// Three quarters of the viewport each way: 1000 x 600 gives 750 x 450. Outside an MDI area the
// result is an invalid QSize, which sizeHint tests for and expandedTo in defaultRect leaves
// without effect.
QSize CBWaveView::mostOfTheArea() const
{
    // The old platform gave a document window most of the client area, when
    // opened and when cascaded; an MDI area here makes it tiny.
    const auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget());
    return sub && sub->mdiArea() ? sub->mdiArea()->viewport()->size() * 3 / 4 : QSize();
}

QSize CBWaveView::sizeHint() const
{
    // Cascade gives each window its size hint.
    const QSize size = mostOfTheArea();
    return size.isEmpty() ? CChildFrame::sizeHint() : size;
}

// Keeps the position and takes the larger value in each direction: a window of 900 x 300 with 750
// x 450 on offer becomes 900 x 450.
QRect CBWaveView::defaultRect() const
{
    QRect now = placementWidget()->geometry();
    now.setSize(now.size().expandedTo(mostOfTheArea()));
    return now;
}

void CBWaveView::restorePlacement()
{
    placement().restore(*placementWidget(), defaultRect());
}

// defaultRect looks at the parent, not at sub, so this widget must already sit inside sub for the
// viewport to count.
void CBWaveView::placeSubWindow(QMdiSubWindow* sub)
{
    placement().show(*sub, defaultRect());
}

void CBWaveView::savePosition()
{
    placement().save(*placementWidget());
}

// --- commands --------------------------------------------------------------------

bool CBWaveView::updateCommand(CmdUI& ui)
{
    const int id = ui.id();
    // The document's own state is asked first, and an id it knows is settled in this block. The
    // service checks have to follow ui.enable(state->enabled), since they take back what it
    // allowed when the callback is not set.
    if (const auto state = reading::commandState(*doc_, id)) {
        ui.enable(state->enabled);
        ui.setCheck(state->checked);
        if (!state->text.empty())
            ui.setText(QString::fromStdString(state->text));
        if (id == command::kRebuildIndices && !services_.rebuildIndices)
            ui.enable(false);
        if ((id == command::kRequestFiles && !services_.requestFiles) ||
            (id == command::kOfflineConfig && !services_.offlineConfig))
            ui.enable(false);
        return true;
    }
    // Ids the reading state does not cover. The first group returns true without touching ui, as
    // nothing here ever disables it.
    switch (id) {
    case command::kPageDown:
    case command::kPageUp:
    case cmd::FileClose:
    case kViewFont:
    case command::kFind:
    case command::kMessagesList:
    case command::kAreasList:
        return true;
    case kMessageExport:
        ui.enable(doc_->position().area.total() > 0);
        return true;
    case kSavePosition:
        ui.enable(!placementWidget()->isMinimized());
        return true;
    case kViewAnsi:
        ui.enable(!services_.settings.get(settings::key::AnsiViewer).empty());
        return true;
    case kGetTagline:
        ui.enable(bool(services_.getTagline));
        return true;
    case kForward:
        ui.enable(canForward());
        return true;
    default:
        return isNavigation(id);
    }
}

bool CBWaveView::onCommand(int id)
{
    // True means the id was handled, even if nothing was done. Export, Forward and the optional
    // services test their conditions again below, so such a command does no harm when it arrives
    // without updateCommand having run.
    if (isNavigation(id))
        return services_.navigator.execute(*doc_, id);
    switch (id) {
    case command::kPageDown:
    case command::kPageUp:
        text_->scrollPage(id == command::kPageDown);
        return true;
    case command::kSaveReplies:
        if (!refuseWhileArchiving())
            doc_->onSaveDocument();
        return true;
    case command::kRebuildIndices:
        if (services_.rebuildIndices)
            services_.rebuildIndices(*doc_);
        return true;
    case command::kAreasList:
        runAreasDialog(*doc_, services_.navigator, services_.settings, this);
        return true;
    case command::kRequestFiles:
        if (services_.requestFiles && doc_->packetKind() == bluewave::PacketKind::BlueWave)
            services_.requestFiles(*doc_, this);
        return true;
    case command::kOfflineConfig:
        if (services_.offlineConfig && doc_->packetKind() == bluewave::PacketKind::BlueWave)
            services_.offlineConfig(*doc_, this);
        return true;
    case cmd::FileClose:
        closeWindow();
        return true;
    case kViewFont:
        chooseFont();
        return true;
    case kViewAnsi:
        viewAnsi();
        return true;
    case command::kMessagesList:
        // A Replies list has the Replies dialog instead.
        if (!services_.navigator.execute(*doc_, id))
            listMessages(this, services_, *doc_);
        return true;
    case command::kFind:
        findMessages(this, services_, *doc_);
        return true;
    case kMessageExport:
        if (doc_->position().area.total() > 0)
            exportShownMessage(this, services_, *doc_);
        return true;
    case kSavePosition:
        savePosition();
        return true;
    case kGetTagline:
        if (services_.getTagline)
            services_.getTagline(*doc_);
        return true;
    case kForward:
        if (canForward())
            forwardShownMessage(this, services_, *doc_, text_->displayLines());
        return true;
    default:
        return false;
    }
}

// Used for both the menu state and the command, so they cannot disagree. A negative recordOffset
// counts as having no message to forward, like an empty area.
bool CBWaveView::canForward() const
{
    // A stored reply is the user's own and goes through Edit instead.
    const auto& pos = doc_->position();
    return services_.forwardMessage && !pos.repliesList && pos.area.total() > 0 &&
           pos.recordOffset >= 0;
}

void CBWaveView::closeWindow()
{
    placementWidget()->close();
}

// getFont returns the starting font on Cancel, so ok has to be tested, or cancelling would store
// this window's font as the default for new ones.
void CBWaveView::chooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, readFontOf(*doc_), this);
    if (ok)
        applyReadFont(font);
}

// The document takes the new record before the views are told, because readFontOf builds the font
// from the document. The callback gets a font rebuilt from the record rather than the one passed
// in, so it matches what was stored.
void CBWaveView::applyReadFont(const QFont& font)
{
    const settings::FontRecord record = toFontRecord(font);
    doc_->setDisplayFont(record);
    settings::writeFont(services_.settings, settings::section::ReadFont, record);
    if (services_.readFontChanged)
        services_.readFontChanged(toQFont(record));
    doc_->updateAllViews(bluewave::kHintFontChanged);
}

// Only the two failures are reported: a file that cannot be written, and a viewer that does not
// start, with the platform's text for its error code. Other outcomes show nothing.
void CBWaveView::viewAnsi()
{
    const std::string viewer = services_.settings.get(settings::key::AnsiViewer);
    const auto handover =
        reading::handOverToViewer(doc_->packetDirectory(), reading::viewerText(*doc_), viewer);
    using Outcome = reading::AnsiHandover::Outcome;
    if (handover.outcome == Outcome::CannotWrite)
        services_.prompter.tell(std::string(bluewave::text::CannotCreateTempFile),
                                platform::Icon::Stop);
    else if (handover.outcome == Outcome::StartFailed)
        services_.prompter.tell(platform::startErrorText(handover.errorCode),
                                platform::Icon::Exclamation);
}

CBWaveView* createReadWindow(std::unique_ptr<bluewave::CTarveloDoc> doc, ReadServices& services)
{
    return new CBWaveView(std::move(doc), services);
}

} // namespace tarvelo::gui
