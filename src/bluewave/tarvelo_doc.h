#pragma once
// CTarveloDoc: the document of a packet window. It owns the packet
// directory (the unpacked download files), the reply directory, the packet
// id, the copies of the records of the message being read and the prepared
// message text. Several documents may show one packet (a second window):
// they share its directories, and only the last of them asks the closing
// questions, saves and cleans up.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/doc_files.h"
#include "bluewave/doc_hooks.h"
#include "bluewave/records.h"
#include "packets/archive_type.h"
#include "platform/dir_lock.h"
#include "platform/document.h"
#include "platform/prompter.h"
#include "settings/fonts.h"
#include "settings/settings.h"

namespace tarvelo::packets {
struct CurrentPacket;
}
namespace tarvelo::platform {
class Sound;
}

namespace tarvelo::bluewave {

// Update hints the views of a packet window understand.
inline constexpr int kHintFontChanged = 50027;
inline constexpr int kHintNewMessage = 50028;
inline constexpr int kHintReplyAttributes = 50054;

inline constexpr std::string_view kListIndexTemplate = "IDXXXXXX";
inline constexpr std::string_view kReplyDirExtension = ".rpy";
inline constexpr std::string_view kQwkMessagesName = "Messages.Dat";

// Where the window stands; the reading engine moves it.
struct ReadingPosition {
    MixRecord area;          // its total holds the length of the current list
    InfArea areaInfo;
    FtiRecord header;        // the message shown
    XtiRecord previousStatus; // before this display marked it read
    XtiRecord currentStatus;
    std::int32_t currentIndex = 0;
    std::int64_t recordOffset = 0; // .FTI offset of the message shown
    bool personalList = false;
    bool repliesList = false;
    std::int16_t sortMode = 0;
};

class CTarveloDoc : public platform::Document {
public:
    CTarveloDoc(settings::Store& store, platform::Prompter& prompter, platform::Yield& yield,
                platform::DocumentTemplate* owner = nullptr);
    ~CTarveloDoc() override;

    void setHooks(const DocHooks& hooks) { hooks_ = hooks; }
    const DocHooks& hooks() const { return hooks_; }
    // Plays the personal-mail sound; none installed means silence.
    void setSound(platform::Sound* sound) { sound_ = sound; }

    // --- life of the document ------------------------------------------------

    // Opens a packet that unpack left in current (moved from, lock included).
    // path is the packet file (or the .INF of a packet made by File New).
    // False when the packet cannot be read; the user was told why.
    bool onOpenDocument(const std::string& path, packets::CurrentPacket& current);
    // A second window on first's packet: the same directories, no unpacking.
    bool openSecondWindow(const CTarveloDoc& first);
    // A new reply packet from what File New left in current.
    bool onNewDocument(packets::CurrentPacket& current, std::string packetId);

    // The close of a window. Another document on the same packet closes
    // without a word; the last one asks the closing questions, saves, and
    // removes the temporary directories. False when the window stays open.
    bool saveModified();
    // Save Replies (the reply packet is written, the window stays open).
    bool onSaveDocument();

    // Stores the path; the title is its file name in capitals. True when the
    // caller should add the path to the recent-file list: never for the
    // .INF path of a packet made by File New.
    bool setPathName(std::string path, bool addToRecentList = true) override;

    // --- message loading ---------------------------------------------------

    // Loads entry index of the current list (or stored reply index in the
    // Replies list) into the document; the views get kHintNewMessage unless
    // noUpdate.
    virtual void showMessage(std::int32_t index, bool noUpdate = false);
    // Sets the current index to the entry before the first unread one of
    // the current list (the entry itself when it is the first).
    virtual void positionOnFirstUnread(std::uint32_t firstGlobalNumber,
                                       const std::filesystem::path& xti);
    void showStoredReply(std::int32_t index);
    // Makes Personal.Idx unless it exists; sets the personal count from it.
    void buildPersonalIndex();
    // Records in the reply directory's .Upl.
    std::uint32_t storedReplyCount() const;
    // The message number of the message shown. A converted QWK message has
    // its full number (boards count past 65535) from its QWK header; the
    // .FTI field keeps only 16 bits.
    std::uint32_t fullMessageNumber() const;
    // A QWK text read from Messages.Dat as the reader shows it: QWKE lines
    // off, UTF-8 (as Headers.Dat marks it) made CP437, line ends CR.
    std::string qwkText(const FtiRecord& record, std::string_view raw) const;
    bool isUtf8QwkText(std::uint32_t textOffset) const;
    // The QWK index files were rebuilt from the messages: they go back into
    // the packet with the status file at close, so the repair lasts.
    void setIndexesRebuilt() { indexesRebuilt_ = true; }
    bool indexesRebuilt() const { return indexesRebuilt_; }

    // Entering the packet until the reading engine takes this over: the
    // Personal list when there is mail to the user, else the first area
    // with messages in .MIX order, else the empty-area text.
    void enterPacketInFileOrder();
    // Shows the empty-area text with a cleared header.
    void showEmptyArea();

    // --- fields ------------------------------------------------------------

    const std::optional<settings::FontRecord>& displayFont() const { return displayFont_; }
    void setDisplayFont(std::optional<settings::FontRecord> font) { displayFont_ = std::move(font); }
    const std::string& openCommand() const { return openCommand_; }
    const std::string& closeCommand() const { return closeCommand_; }
    packets::ArchiveType archiveType() const { return archiveType_; }
    const std::filesystem::path& packetDirectory() const { return packetDir_; }
    const std::filesystem::path& listIndexFile() const { return listIndexFile_; }
    const std::filesystem::path& replyDirectory() const { return replyDir_; }
    const std::string& packetId() const { return packetId_; }
    void setPacketId(std::string id) { packetId_ = std::move(id); }
    const std::string& messageText() const { return messageText_; }
    void setMessageText(std::string text) { messageText_ = std::move(text); }
    const InfHeader& infHeader() const { return header_; }
    InfHeader& infHeader() { return header_; }
    std::uint32_t personalCount() const { return personalCount_; }
    void setPersonalCount(std::uint32_t count) { personalCount_ = count; }
    PacketKind packetKind() const { return kind_; }
    std::uint64_t numberOfMessages() const { return numberOfMessages_; }
    ReadingPosition& position() { return pos_; }
    const ReadingPosition& position() const { return pos_; }

    // packet directory / packet id + extension, under the spelling on disk.
    std::filesystem::path packetFile(std::string_view extension) const;
    // reply directory / packet id + extension, likewise.
    std::filesystem::path replyFile(std::string_view extension) const;

private:
    // Header offsets of the messages Headers.Dat marks UTF-8, read once.
    mutable std::optional<std::vector<std::uint64_t>> utf8Headers_;

    bool openSteps(const std::string& path);
    bool makeListIndexName(std::string_view failureText);
    PacketKind decidePacketKind(const std::string& path);
    bool convertQwk();
    bool makeReplyDirectory();
    void copyHeaders();
    void writeBoardCopy(const std::filesystem::path& packetInf);
    void createStatusFileIfMissing();
    enum class OldReplies { None, Opened, Deleted, MovedAside, Failed };
    OldReplies offerOldReplyPacket(bool alwaysAsk);
    OldReplies unpackOldReplyPacket(const std::filesystem::path& packet);
    bool replyDirectoryHoldsReplies() const;
    OldReplies moveOldReplyPacketAside(const std::filesystem::path& packet);

    bool closeSequence();
    bool saveLastReadPointers();
    bool rewritePacketThroughCopy(const std::filesystem::path& packet);
    bool copyHoldsPacketAndStatus(const std::filesystem::path& packet,
                                  const std::filesystem::path& copy);
    bool keepStatusBesidePacket(const std::filesystem::path& packet);
    // The status file, and the rebuilt index files when there are some.
    std::vector<std::filesystem::path> filesToPutBack() const;
    // Copies of those in a private folder of the temporary root.
    std::optional<std::filesystem::path> stageFilesToPutBack() const;
    bool saveReplies();
    bool anotherDocumentHasPath() const;
    const CTarveloDoc* documentSharingReplyDir() const;
    void cleanUp();
    void deleteFilesIn(const std::filesystem::path& dir);

    void loadPersonalArea();
    void readStatusAndMark();
    void loadText();
    void playPersonalSound(const FtiRecord& record);
    bool isToUser(std::string_view to) const;

    settings::Store& store_;
    platform::Prompter& prompter_;
    platform::Yield& yield_;
    platform::Sound* sound_ = nullptr;
    DocHooks hooks_;

    std::optional<settings::FontRecord> displayFont_;
    std::string closeCommand_;
    packets::ArchiveType archiveType_ = packets::ArchiveType::Unknown;
    std::string openCommand_;
    std::filesystem::path packetDir_;
    std::filesystem::path listIndexFile_;
    std::filesystem::path replyDir_;
    std::string packetId_;
    std::string messageText_;
    InfHeader header_;
    std::uint32_t personalCount_ = 0;
    PacketKind kind_ = PacketKind::BlueWave;
    std::uint64_t numberOfMessages_ = 0;
    ReadingPosition pos_;

    // Shared with the other windows on the same directories, so another
    // instance's sweep leaves them alone until the last window has gone.
    std::shared_ptr<platform::DirectoryLock> packetLock_;
    std::shared_ptr<platform::DirectoryLock> replyLock_;
    bool closed_ = false; // closed, or cleaned up after the last window
    // The packet file as it was opened: another file under its name is
    // never written to.
    docfile::Stamp openedPacket_;
    bool toldStatusKeptBeside_ = false;
    bool indexesRebuilt_ = false;
};

} // namespace tarvelo::bluewave
