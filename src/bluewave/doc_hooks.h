#pragma once
// What the packet document needs from parts that are built on top of it
// (QWK conversion, reply files, reading, the gui). They depend on this
// library, so it reaches them only through these interfaces; the application
// installs the implementations. A hook left empty is described where it is used.

#include <cstdint>
#include <filesystem>
#include <string>

#include "bluewave/records.h"

namespace tarvelo::bluewave {

class CTarveloDoc;

// The values keep the old numbers: 1 Blue Wave, 0 a converted QWK packet.
enum class PacketKind : std::uint16_t { Qwk = 0, BlueWave = 1 };

class QwkConversion {
public:
    virtual ~QwkConversion() = default;
    // Converts the unpacked QWK packet in doc.packetDirectory() into the Blue
    // Wave set and sets doc's packet id. Reports its own failures; false
    // fails the open. Without a conversion a QWK packet cannot be opened.
    virtual bool convert(CTarveloDoc& doc) = 0;
    // Reads an earlier QWK reply packet back into doc.replyDirectory()
    // (File New with a ".Rep" in the reply folder). Without a conversion the
    // reply packet is left where it is.
    virtual bool importReplyPacket(CTarveloDoc& doc, const std::filesystem::path& repPacket) = 0;
};

struct ReplySaveRequest {
    PacketKind kind = PacketKind::BlueWave;
    std::filesystem::path replyDirectory;
    std::string packetId;
    std::string closeCommand;          // the packet's close template
    std::string openCommand;           // its open template: the reply packet is read back with it
    std::filesystem::path replyPacket; // ReplyPath/id.New or ReplyPath/id.REP
    InfHeader header;
};

class ReplySaver {
public:
    virtual ~ReplySaver() = default;
    // Writes the upload files (.UPI/.NET, or the QWK .MSG) and packs them
    // into request.replyPacket. True only when the reply packet on disk was
    // written by this call and holds the replies: the document deletes the
    // reply directory after a true answer. Tells the user why it failed;
    // "Error Saving Replies" is the document's to tell.
    virtual bool saveReplies(const ReplySaveRequest& request) = 0;
};

class WriteWindowHost {
public:
    virtual ~WriteWindowHost() = default;
    // Runs CloseForPacket on every Write Window writing into replyDirectory
    // (the user saves or drops each reply). False when one answered Cancel:
    // the packet then stays open. Without a host there are no Write Windows.
    virtual bool closeWriteWindows(const std::filesystem::path& replyDirectory) = 0;
};

class PacketEntry {
public:
    virtual ~PacketEntry() = default;
    // Chooses the starting list of a freshly opened packet and shows its
    // first message. Without one, CTarveloDoc::enterPacketInFileOrder runs.
    virtual void enterPacket(CTarveloDoc& doc) = 0;
};

struct DocHooks {
    QwkConversion* qwk = nullptr;
    ReplySaver* replySaver = nullptr;
    WriteWindowHost* writeWindows = nullptr;
    PacketEntry* packetEntry = nullptr;
};

} // namespace tarvelo::bluewave
