#pragma once
// The Write Windows of the program: opening one for a packet window's
// message or area (or a stored reply), and asking each of a packet's Write
// Windows to save when the packet closes.

#include <QList>

#include <cstdint>
#include <functional>

#include "bluewave/doc_hooks.h"
#include "reading/forward.h"
#include "reading/window_host.h"

namespace tarvelo::platform {
class DocumentTemplate;
}

namespace tarvelo::gui {

struct WriteServices;
class CChildFrame;
class CBWReplyView;

class WriteWindows final : public bluewave::WriteWindowHost {
public:
    using AddWindow = std::function<void(CChildFrame*)>;
    using ListWindows = std::function<QList<CChildFrame*>()>;

    WriteWindows(WriteServices& services, platform::DocumentTemplate& replyTemplate, AddWindow add,
                 ListWindows list);

    // OpenReplyWindow: nullptr when none was made (the user was told).
    CBWReplyView* open(bluewave::CTarveloDoc& doc, reading::ReplyMode mode, std::uint32_t storedReply);
    // Message / Forward: a new message in the forward's area with its
    // subject and text. The text counts as the user's: closing asks first.
    CBWReplyView* openForward(bluewave::CTarveloDoc& doc, const reading::ForwardedMessage& message);

    bool closeWriteWindows(const std::filesystem::path& replyDirectory) override;

private:
    WriteServices& services_;
    platform::DocumentTemplate& template_;
    AddWindow add_;
    ListWindows list_;
};

} // namespace tarvelo::gui
