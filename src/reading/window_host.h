#pragma once
// What the reading engine needs from the windows around it. The gui
// implements it; tests pass a fake.

#include <cstdint>

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

// The three ways of opening a Write Window on a packet.
enum class ReplyMode { NewMessage, Reply, StoredReply };

enum class ScrollPage { Up, Down };

struct RepliesDialogResult {
    bool ok = false;
    std::int32_t selected = 0; // 1-based reply number; 0 when none is selected
};

class WindowHost {
public:
    virtual ~WindowHost() = default;

    // A new Read Window on source's packet: the host makes the document
    // (installing the hooks every packet document gets) and runs
    // openSecondWindow(source) on it, so the new window starts as any
    // newly opened packet does. nullptr when no window was made; the user
    // was told. The window owns the document.
    virtual bluewave::CTarveloDoc* openPacketWindow(bluewave::CTarveloDoc& source) = 0;

    // OpenReplyWindow: a Write Window for doc's current message or area.
    // storedReply (1-based) is the .UPL record to edit in StoredReply mode.
    virtual void openReplyWindow(bluewave::CTarveloDoc& doc, ReplyMode mode,
                                 std::uint32_t storedReply) = 0;

    // The Replies dialog over doc's stored replies.
    virtual RepliesDialogResult runRepliesDialog(bluewave::CTarveloDoc& doc,
                                                 std::uint32_t replyCount,
                                                 std::int32_t currentIndex) = 0;

    // One page of the message text view of doc's window.
    virtual void scrollMessageText(bluewave::CTarveloDoc& doc, ScrollPage page) = 0;

    // The wait cursor during work the user waits for (Find, opening a Write Window).
    virtual void setBusy(bool busy) {}
};

} // namespace tarvelo::reading
