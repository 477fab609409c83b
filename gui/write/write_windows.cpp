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

namespace {

// A board marks areas it takes no messages in (TOREADER.EXT); a reply
// written there would be refused on upload or lost.
bool refusedAsReadOnly(const bluewave::CTarveloDoc& doc, const bluewave::InfArea& area,
                       platform::Prompter& prompter)
{
    if (doc.packetKind() != bluewave::PacketKind::Qwk || (area.flags() & bluewave::area_flag::kPost))
        return false;
    prompter.tell("The board takes no messages in " + area.title() +
                      ": the area is read-only.\r\nWrite in another area.",
                  platform::Icon::Exclamation);
    return true;
}

} // namespace

CBWReplyView* WriteWindows::open(bluewave::CTarveloDoc& doc, reading::ReplyMode mode, std::uint32_t storedReply)
{
    if (mode != reading::ReplyMode::StoredReply && refusedAsReadOnly(doc, doc.position().areaInfo, services_.prompter))
        return nullptr;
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

CBWReplyView* WriteWindows::openForward(bluewave::CTarveloDoc& doc,
                                        const reading::ForwardedMessage& message)
{
    if (refusedAsReadOnly(doc, message.area, services_.prompter))
        return nullptr;
    auto reply = std::make_unique<replies::CBWRepDoc>(services_.settings, services_.prompter, &template_);
    const replies::PacketContext packet{doc.packetDirectory(), doc.replyDirectory(), doc.packetId(),
                                        doc.packetKind(), message.areaIndex, message.area};
    reply->initFromOriginal(packet, nullptr);
    reply->record().setSubject(message.subject);
    reply->setModified(false);
    reply->setTitle(replies::CBWRepDoc::windowTitle(doc.title(), true));
    auto* window = new CBWReplyView(std::move(reply), services_, true);
    // Given to the editor rather than as the initial text, so that closing
    // the window never drops the forward without a question.
    window->document().textPane().setText(message.text);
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
