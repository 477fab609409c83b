#pragma once
// The reading engine's window host for the Read Windows: new windows on a
// packet come from the application (which makes documents with their
// hooks), the message text pages of a packet's own window, and the wait
// cursor, the Write Windows and the Replies dialog (empty: it answers Cancel).

#include <functional>

#include "reading/window_host.h"

namespace tarvelo::gui {

class ReadWindowHost final : public reading::WindowHost {
public:
    // Makes a document on source's packet (openSecondWindow), puts it in a
    // Read Window and returns it; nullptr when none was made.
    using OpenWindow = std::function<bluewave::CTarveloDoc*(bluewave::CTarveloDoc& source)>;

    // Opens a Write Window; empty: Enter and Reply do nothing.
    using OpenReply = std::function<void(bluewave::CTarveloDoc& doc, reading::ReplyMode mode,
                                         std::uint32_t storedReply)>;

    // The Replies dialog over doc's stored replies.
    using RepliesDialog = std::function<reading::RepliesDialogResult(
        bluewave::CTarveloDoc& doc, std::uint32_t replyCount, std::int32_t currentIndex)>;

    explicit ReadWindowHost(OpenWindow open = {}) : open_(std::move(open)) {}
    void setRepliesDialog(RepliesDialog dialog) { repliesDialog_ = std::move(dialog); }
    void setOpenWindow(OpenWindow open) { open_ = std::move(open); }
    void setOpenReply(OpenReply open) { openReply_ = std::move(open); }

    bluewave::CTarveloDoc* openPacketWindow(bluewave::CTarveloDoc& source) override;
    void openReplyWindow(bluewave::CTarveloDoc& doc, reading::ReplyMode mode,
                         std::uint32_t storedReply) override;
    reading::RepliesDialogResult runRepliesDialog(bluewave::CTarveloDoc& doc,
                                                  std::uint32_t replyCount,
                                                  std::int32_t currentIndex) override;
    void scrollMessageText(bluewave::CTarveloDoc& doc, reading::ScrollPage page) override;
    void setBusy(bool busy) override;

private:
    OpenWindow open_;
    OpenReply openReply_;
    RepliesDialog repliesDialog_;
};

} // namespace tarvelo::gui
