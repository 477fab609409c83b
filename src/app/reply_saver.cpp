#include "app/reply_saver.h"

#include "upload/save_replies.h"

namespace tarvelo::app {

bool UploadReplySaver::saveReplies(const bluewave::ReplySaveRequest& request)
{
    upload::SaveRequest save;
    save.replyDir = request.replyDirectory;
    save.packetId = request.packetId;
    save.kind = request.kind == bluewave::PacketKind::BlueWave ? upload::PacketKind::BlueWave
                                                               : upload::PacketKind::Qwk;
    save.header = request.header;
    save.closeTemplate = request.closeCommand;
    save.openTemplate = request.openCommand;
    save.tellFailure = false; // the document tells it, with the packet id
    // The document names the packet; the saver wants its folder.
    save.replyFolder = request.replyPacket.has_parent_path()
        ? request.replyPacket.parent_path().string() + '/'
        : std::string();
    return upload::saveReplies(save, prompter_, yield_).status == upload::SaveStatus::Saved;
}

} // namespace tarvelo::app
