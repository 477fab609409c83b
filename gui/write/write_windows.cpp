#include "write/write_windows.h"

#include "bluewave/tarvelo_doc.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "read/msg_text_view.h"
#include "replies/rep_doc.h"
#include "write/reply_view.h"
#include "write/write_services.h"

namespace tarvelo::gui {

namespace {

// The message as the packet window shows it, wrapped on screen; a document
// without a window gives its text's own lines.
replies::LineList messageLines(bluewave::CTarveloDoc& doc)
{
    for (platform::ViewSink* view : doc.views())
        if (auto* text = dynamic_cast<CMsgTextView*>(view))
            return replies::LineList(text->displayLines());
    return replies::LineList::fromText(doc.messageText());
}

} // namespace

WriteWindows::WriteWindows(WriteServices& services, platform::DocumentTemplate& replyTemplate, AddWindow add,
                           ListWindows list)
    : services_(services), template_(replyTemplate), add_(std::move(add)), list_(std::move(list))
{
}

CBWReplyView* WriteWindows::open(bluewave::CTarveloDoc& doc, reading::ReplyMode mode, std::uint32_t storedReply)
{
    auto reply = std::make_unique<replies::CBWRepDoc>(services_.settings, services_.prompter, &template_);
    const auto& pos = doc.position();
    const replies::PacketContext packet{doc.packetDirectory(), doc.replyDirectory(), doc.packetId(),
                                        doc.packetKind(), pos.area, pos.areaInfo};
    switch (mode) {
    case reading::ReplyMode::NewMessage:
        reply->initFromOriginal(packet, nullptr);
        break;
    case reading::ReplyMode::Reply: {
        const replies::LineList lines = messageLines(doc);
        replies::AnsweredMessage answered;
        answered.header = pos.header;
        answered.number = doc.fullMessageNumber();
        if (pos.recordOffset >= 0)
            answered.ftiOffset = std::uint64_t(pos.recordOffset);
        answered.view = &lines;
        reply->initFromOriginal(packet, &answered);
        break;
    }
    case reading::ReplyMode::StoredReply:
        // What could be read opens; the user was told about the rest.
        reply->loadStoredReply(packet, storedReply);
        break;
    }
    // Only what the user changes from here on asks to be saved.
    reply->setModified(false);
    const bool newMessage = mode == reading::ReplyMode::NewMessage;
    reply->setTitle(replies::CBWRepDoc::windowTitle(doc.title(), newMessage));
    auto* window = new CBWReplyView(std::move(reply), services_, newMessage);
    if (add_)
        add_(window);
    return window;
}

bool WriteWindows::closeWriteWindows(const std::filesystem::path& replyDirectory)
{
    if (!list_)
        return true;
    for (CChildFrame* child : list_()) {
        auto* window = qobject_cast<CBWReplyView*>(child);
        if (!window || window->property("closed").toBool())
            continue;
        if (window->document().replyDirectory() == replyDirectory && !window->closeForPacket())
            return false;
    }
    return true;
}

} // namespace tarvelo::gui
