#pragma once
// The reading position of a packet window and every command that moves
// it: next and previous message and area, entering an area on its first
// unread message, the Personal and Replies pseudo-areas, the special list
// windows (Personal, Replies, Marked, Search Results), sorting, Find and
// the entry points into reply writing.
//
// Every move ends with the document's showMessage, which loads the message
// and tells the views. Twit filters are read afresh for each move.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bluewave/doc_hooks.h"
#include "bluewave/records.h"
#include "platform/prompter.h"
#include "reading/window_host.h"
#include "settings/settings.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

class TwitFilter;

// Shows entry index of doc's list. A Marked or Search Results list may hold
// messages of several areas: there the area follows the message shown.
void showListEntry(bluewave::CTarveloDoc& doc, std::int32_t index);

// The kinds of list a special window shows.
enum class ListWindow { Personal, Replies, Marked, SearchResults };

class Navigator final : public bluewave::PacketEntry {
public:
    // Without a host no window can be opened: the list windows, Find's
    // results and the reply entry points then do nothing.
    Navigator(settings::Store& store, platform::Prompter& prompter, WindowHost* host = nullptr);

    void setHost(WindowHost* host) { host_ = host; }

    // Entering a freshly opened packet: the Personal pseudo-area when there
    // is mail to the user, else the first area with messages, sorted and on
    // its first unread message, else the empty-area text.
    void enterPacket(bluewave::CTarveloDoc& doc) override;

    // --- moves (50012, 50013, 50003, 50005) --------------------------------

    void nextMessage(bluewave::CTarveloDoc& doc);
    void previousMessage(bluewave::CTarveloDoc& doc);
    void nextArea(bluewave::CTarveloDoc& doc);
    void previousArea(bluewave::CTarveloDoc& doc);

    // --- entering lists (also for the Areas dialog) -------------------------

    // A real area from .MIX: its .INF record, sorted with the document's
    // mode, on the message before its first unread one. An area without
    // messages shows the empty-area text.
    void enterArea(bluewave::CTarveloDoc& doc, const bluewave::MixRecord& area);
    void enterPersonalArea(bluewave::CTarveloDoc& doc);
    void enterRepliesArea(bluewave::CTarveloDoc& doc);

    // Stands on the entry before the first unread, unfiltered one; on the
    // first entry when that is the first; on the last when none is left.
    // When the entry before is filtered, on the nearest unfiltered one
    // before it (or on the first unread itself when there is none).
    void positionOnFirstUnread(bluewave::CTarveloDoc& doc);

    // --- sorting (50022, 50024, 50021, 50023) ------------------------------

    // Rewrites the list only; the next move follows the new order.
    bool sort(bluewave::CTarveloDoc& doc, int mode);

    // --- special list windows ----------------------------------------------

    // Read Personal (50004): "No Personal Mail" when there is none.
    bluewave::CTarveloDoc* readPersonal(bluewave::CTarveloDoc& doc);
    // Move to Replies Area (50038): "No Replies Found" when there are none.
    bluewave::CTarveloDoc* moveToReplies(bluewave::CTarveloDoc& doc);
    // Read Marked: listFile holds the marked messages' .FTI offsets; it is
    // moved to the new window (or removed when no window opens).
    bluewave::CTarveloDoc* openMarkedWindow(bluewave::CTarveloDoc& doc,
                                            const std::filesystem::path& listFile);

    // Find (50007) after OK in the Find dialog: the phrase as typed (UTF-8,
    // or CP437 bytes), the `Attributes` bits. Keeps the history, searches
    // (the window's list, or every area with find_in::kAllAreas) and opens
    // one Search Results window, or says "No Matches Found".
    bluewave::CTarveloDoc* find(bluewave::CTarveloDoc& doc, const std::string& phrase,
                                int attributes);

    // --- other commands -----------------------------------------------------

    // Messages / List in a Replies list: the Replies dialog, its choice shown.
    void messageListInReplies(bluewave::CTarveloDoc& doc);
    void enter(bluewave::CTarveloDoc& doc);     // 50009
    void reply(bluewave::CTarveloDoc& doc);     // 50014
    void newWindow(bluewave::CTarveloDoc& doc); // 57648
    void pageDown(bluewave::CTarveloDoc& doc);  // 50029
    void pageUp(bluewave::CTarveloDoc& doc);    // 50030

    // Runs the command if it is one of those above (50011 only in a Replies
    // list; elsewhere the gui shows the Messages dialog). False otherwise.
    bool execute(bluewave::CTarveloDoc& doc, int commandId);

private:
    bool filteredAt(const bluewave::CTarveloDoc& doc, std::uint32_t offset,
                    const TwitFilter& filter) const;
    void landOn(bluewave::CTarveloDoc& doc, std::span<const bluewave::MixRecord> mix,
                std::optional<std::size_t> index, bool leavingPseudoArea);
    void showNoMessages(bluewave::CTarveloDoc& doc, std::span<const bluewave::MixRecord> mix);
    void beginningOfAreas(bluewave::CTarveloDoc& doc, std::span<const bluewave::MixRecord> mix,
                          std::int32_t savedIndex);
    bluewave::CTarveloDoc* openListWindow(bluewave::CTarveloDoc& source, ListWindow kind,
                                          const std::filesystem::path& prepared,
                                          std::uint32_t length);

    settings::Store& store_;
    platform::Prompter& prompter_;
    WindowHost* host_;
};

} // namespace tarvelo::reading
