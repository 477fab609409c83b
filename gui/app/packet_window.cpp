/*
 * Shows the loaded message of a packet as read-only text and keeps it current by registering as a
 * view of the document it owns. Document updates lead to refresh, closing asks the document about
 * unsaved changes, and the menu commands are passed on to the document, the parent widget or a
 * signal.
 */
#include "app/packet_window.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "framework/resources.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace tarvelo::gui {

CPacketWindow::CPacketWindow(std::unique_ptr<bluewave::CTarveloDoc> doc, const QFont& font,
                             QWidget* parent)
    : CChildFrame(parent), doc_(std::move(doc)), text_(new QPlainTextEdit(this))
{
    text_->setReadOnly(true);
    text_->setFont(font);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    doc_->addView(*this);
    refresh();
}

CPacketWindow::~CPacketWindow()
{
    // Runs before doc_ is destroyed as a member, so the document is still there to drop this view.
    doc_->removeView(*this);
}

QString CPacketWindow::shownText() const
{
    return text_->toPlainText();
}

void CPacketWindow::refresh()
{
    setWindowTitle(QString::fromStdString(doc_->title()));
    QString text = QString::fromStdString(platform::cp437ToUtf8(doc_->messageText()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_->setPlainText(text);
}

void CPacketWindow::onUpdate(platform::Document&, int hint)
{
    // Other hints leave the text, and with it the scroll position, alone.
    if (hint == bluewave::kHintNewMessage || hint == 0)
        refresh();
}

bool CPacketWindow::queryClose()
{
    return doc_->saveModified();
}

bool CPacketWindow::updateCommand(CmdUI& ui)
{
    switch (ui.id()) {
    case cmd::FileClose:
    case cmd::WindowNew:
        return true;
    case cmd::FileSave:
        ui.enable(platform::fileExists(doc_->replyFile(".Upl")));
        return true;
    default:
        return false;
    }
}

bool CPacketWindow::onCommand(int id)
{
    switch (id) {
    case cmd::FileClose:
        // The enclosing widget is closed, not this one; with no parent the command counts as
        // handled but does nothing.
        if (QWidget* sub = parentWidget())
            sub->close();
        return true;
    case cmd::FileSave:
        doc_->onSaveDocument();
        return true;
    case cmd::WindowNew:
        emit newWindowWanted(this);
        return true;
    default:
        return false;
    }
}

} // namespace tarvelo::gui
