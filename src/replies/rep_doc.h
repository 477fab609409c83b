#pragma once
// CBWRepDoc: one message being written — a new message, a reply, or a stored
// reply opened again. It holds the reply's .UPL record, its tagline and text,
// and copies of what it needs from the packet window (directories, packet id
// and kind, area records, the answered message); it never looks at the
// packet document again. Saving writes the reply text file and the record
// into the packet's reply directory.
//
// All message text here is CP437 bytes; the gui converts at the editor.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/doc_hooks.h"
#include "bluewave/records.h"
#include "platform/document.h"
#include "platform/prompter.h"
#include "replies/display_lines.h"
#include "replies/netmail.h"
#include "settings/fonts.h"
#include "settings/settings.h"
#include "upload/local_time.h"
#include "upload/upload_records.h"

namespace tarvelo::replies {

using bluewave::PacketKind;

// Update hints of the Write Window's views (the packet window uses the same).
inline constexpr int kHintReplyFontChanged = 50027;
inline constexpr int kHintReplyAttributes = 50054;

// What a reply document copies from the packet window when it is made.
struct PacketContext {
    std::filesystem::path packetDirectory; // .INF, .MIX, .FTI, .XTI
    std::filesystem::path replyDirectory;  // .UPL and the reply text files
    std::string packetId;
    PacketKind kind = PacketKind::BlueWave;
    bluewave::MixRecord areaIndex; // the current area's .MIX record (carried)
    bluewave::InfArea area;        // the current area's .INF record
};

// The message being answered, as the packet window shows it.
struct AnsweredMessage {
    bluewave::FtiRecord header;
    // The full number: QWK boards count past 65535, the .FTI field keeps 16 bits.
    std::uint32_t number = 0;
    // Its .FTI record, so the replied mark lands on this message and not on
    // one of the same number in another area.
    std::optional<std::uint64_t> ftiOffset;
    // The message view's lines as wrapped on screen; none quotes nothing.
    const DisplayLines* view = nullptr;
};

// Seconds since 1 January 1970.
using Clock = std::function<std::int64_t()>;
// Integers from 0 to 32767.
using RandomSource = std::function<int()>;

enum class CloseResult { Closed, StaysOpen };

// The Tag combo box's list and the entry chosen for a reply without tagline.
struct TagList {
    std::vector<std::string> entries; // sorted
    std::optional<std::size_t> selected;
};

class CBWRepDoc : public platform::Document {
public:
    // Reads the reply font ("ReplyFont"; none stored means the fixed-pitch font).
    CBWRepDoc(settings::Store& store, platform::Prompter& prompter,
              platform::DocumentTemplate* owner = nullptr);

    // --- collaborators -------------------------------------------------------

    // Without one, a netmail reply is saved as if the dialog was cancelled.
    void setNetmailAsker(NetmailAsker* asker) { netmail_ = asker; }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setLocalTime(upload::LocalTime localTime) { localTime_ = std::move(localTime); }
    void setRandomSource(RandomSource random) { random_ = std::move(random); }
    // The Write Window's editor; nullptr returns to the built-in plain pane,
    // which holds the initial text after every init or load.
    void setTextPane(ReplyTextPane* pane) { pane_ = pane; }
    ReplyTextPane& textPane();
    const ReplyTextPane& textPane() const;

    // The Write Window reply documents writing into replyDirectory.
    static std::vector<CBWRepDoc*> documentsWriting(const platform::DocumentTemplate& owner,
                                                    const std::filesystem::path& replyDirectory);
    // The packet window's title with " (Entry)" or " (Reply)".
    static std::string windowTitle(std::string_view packetTitle, bool newMessage);

    // --- filling ---------------------------------------------------------------

    // A new message (answered null) or a reply with its quote. Marks the
    // document modified.
    void initFromOriginal(const PacketContext& packet, const AnsweredMessage* answered);
    // Record n (1-based) of the .UPL and its text. False with "Can't Open "
    // and the path when the record or its text cannot be read; what could be
    // read stays, so the window still opens.
    bool loadStoredReply(const PacketContext& packet, std::uint32_t n);

    // --- saving ------------------------------------------------------------------

    // Writes the text file and the .UPL record, and marks the answered
    // message replied. False (the user was told) when a file could not be
    // written; the window should then stay open.
    bool writeReply();
    // File Close and File Save: asks "Save Message ?" when AskSaveReply is 1.
    CloseResult saveAndClose();
    // The Write Window's own close: asks only when the text or header changed.
    CloseResult closeWindow();
    // The packet is closing: always asks; Cancel (also a failed write) keeps
    // the packet open. The caller brings the window to view first.
    platform::Answer closeForPacket();
    // The Carbon Copy dialog's OK: "CCList.txt" written, the reply saved,
    // then one more record and text file per name. The window closes.
    CloseResult carbonCopy(const std::vector<std::string>& names);

    // --- commands -------------------------------------------------------------

    bool routingAvailable() const { return routingAvailable_; }
    const std::string& routingText() const { return routingText_; }
    // The routing line on top of the editor's text; the reply made private.
    void insertRouting(bool receipt);
    // The expanded "Signature" for the Sign command.
    std::string signature() const;
    // The Tag list from the tagline file; a reply without a tagline gets a
    // random entry as its tagline.
    TagList fillTagList(std::string_view toName);

    const std::optional<settings::FontRecord>& replyFont() const { return replyFont_; }
    // Stores the font in "ReplyFont" and tells the views (50027).
    void setReplyFont(const settings::FontRecord& font);

    // --- fields ------------------------------------------------------------------

    const std::string& answeredToName() const { return answeredToName_; }
    const std::filesystem::path& packetDirectory() const { return packetDir_; }
    const std::filesystem::path& replyDirectory() const { return replyDir_; }
    const std::string& packetId() const { return packetId_; }
    const std::string& initialText() const { return initialText_; }
    const bluewave::MixRecord& areaIndex() const { return areaIndex_; }
    const bluewave::InfArea& area() const { return area_; }
    std::uint32_t replyTo() const { return replyTo_; }
    const std::string& areaText() const { return areaText_; }
    void setAreaText(std::string text) { areaText_ = std::move(text); }
    const std::string& tagline() const { return tagline_; }
    void setTagline(std::string tagline) { tagline_ = std::move(tagline); }
    const upload::UplRecord& record() const { return record_; }
    upload::UplRecord& record() { return record_; }
    const std::filesystem::path& textFilePath() const { return textFilePath_; }
    PacketKind packetKind() const { return kind_; }
    // The packet's .INF header (empty when it cannot be read): its name and
    // subject lengths say how long a QWK reply's fields may be.
    bluewave::InfHeader packetHeader() const;
    // The clock and local time the document was given (else the system's).
    std::int64_t currentTime() const { return now(); }
    std::tm localTime(std::int64_t seconds) const { return upload::toLocal(localTime_, seconds); }

private:
    void copyPacket(const PacketContext& packet);
    void fillFromAnswered(const AnsweredMessage& answered);
    void quote(const AnsweredMessage& answered);
    bool findStoredArea(const std::string& echoTag, std::uint16_t storedFlags);
    std::optional<std::filesystem::path> decideTextFile();
    void refreshAreaRecord();
    void askNetmail();
    bool writeRecord(bool rewrite);
    void markReplied();
    std::optional<std::uint64_t> findAnsweredInArea() const;
    bool cantWrite(const std::filesystem::path& path);
    platform::Answer askSaveMessage();
    std::filesystem::path packetFile(std::string_view extension) const;
    std::int64_t now() const;

    settings::Store& store_;
    platform::Prompter& prompter_;
    NetmailAsker* netmail_ = nullptr;
    Clock clock_;
    upload::LocalTime localTime_;
    RandomSource random_;

    std::optional<settings::FontRecord> replyFont_;
    std::string answeredToName_;
    std::filesystem::path packetDir_;
    std::filesystem::path replyDir_;
    std::string packetId_;
    std::string initialText_;
    bluewave::MixRecord areaIndex_;
    bluewave::InfArea area_;
    std::uint32_t replyTo_ = 0;
    std::string areaText_;
    std::string tagline_;
    upload::UplRecord record_;
    std::filesystem::path textFilePath_;
    PacketKind kind_ = PacketKind::BlueWave;
    bool routingAvailable_ = false;
    std::string routingText_;
    std::optional<std::uint64_t> answeredFtiOffset_;

    PlainTextPane plainPane_;
    ReplyTextPane* pane_ = nullptr;
};

// The area number part of an area text (up to its first blank).
std::string areaNumberOf(std::string_view areaText);
// "12  Area title".
std::string areaTextOf(const bluewave::InfArea& area);

} // namespace tarvelo::replies
