/*
 * Connects the reading engine's window requests to the Qt side. New packet windows, Write Windows
 * and the Replies dialog go to stored functions that may be empty, while paging and the wait
 * cursor are handled here directly.
 */
#include "read/read_window_host.h"

#include <QApplication>

#include "bluewave/tarvelo_doc.h"
#include "read/msg_text_view.h"

namespace tarvelo::gui {

bluewave::CTarveloDoc* ReadWindowHost::openPacketWindow(bluewave::CTarveloDoc& source)
{
    return open_ ? open_(source) : nullptr;
}

void ReadWindowHost::openReplyWindow(bluewave::CTarveloDoc& doc, reading::ReplyMode mode,
                                     std::uint32_t storedReply)
{
    if (openReply_)
        openReply_(doc, mode, storedReply);
}

reading::RepliesDialogResult ReadWindowHost::runRepliesDialog(bluewave::CTarveloDoc& doc,
                                                              std::uint32_t replyCount,
                                                              std::int32_t currentIndex)
{
    if (!repliesDialog_)
        return {};
    return repliesDialog_(doc, replyCount, currentIndex);
}

void ReadWindowHost::scrollMessageText(bluewave::CTarveloDoc& doc, reading::ScrollPage page)
{
    // The text pane is found among the document's views by its type; the first one is scrolled,
    // and without one nothing happens.
    for (platform::ViewSink* view : doc.views()) {
        if (auto* text = dynamic_cast<CMsgTextView*>(view)) {
            text->scrollPage(page == reading::ScrollPage::Down);
            return;
        }
    }
}

void ReadWindowHost::setBusy(bool busy)
{
    // Qt stacks override cursors, so each true must be matched by one false.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace tarvelo::gui
