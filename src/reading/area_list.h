#pragma once
// The Areas dialog's list: the area list files of a packet (.AL0 areas with
// messages, .AL1 all areas), built from .INF and .MIX the first time a Blue
// Wave packet needs them and reused after, with the Replies entry refreshed
// each time; the entry chosen, and the QMAIL Add and Drop requests of QWK
// packets.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bluewave/doc_hooks.h"
#include "bluewave/records.h"
#include "qwk/area_lists.h"

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::reading {

class Navigator;

// What the list needs from the packet window.
struct AreaListSource {
    std::filesystem::path packetDir;
    std::string packetId;
    std::filesystem::path replyDir;
    bluewave::PacketKind kind = bluewave::PacketKind::BlueWave;
    std::uint32_t personalCount = 0;
    bool personalList = false;
    bool repliesList = false;
    std::string currentTitle; // the title of the window's area
};
AreaListSource areaListSourceOf(const bluewave::CTarveloDoc& doc);

class AreaList {
public:
    explicit AreaList(AreaListSource source) : source_(std::move(source)) {}

    // Fills the list for "Show All Areas" on or off and answers the entry
    // to select: the window's area by title, else entry 1. An empty list
    // (the file could not be made) answers nothing.
    std::optional<std::int32_t> fill(bool showAll);

    std::int32_t count() const { return static_cast<std::int32_t>(records_.size()); }
    const qwk::AreaListRecord* record(std::int32_t i) const;
    // area number TAB title TAB "N total" TAB "N personal" TAB
    std::string itemText(std::int32_t i) const;
    // The first entry whose title is exactly title.
    std::optional<std::int32_t> findTitle(std::string_view title) const;
    std::uint32_t replyCount() const { return replyCount_; }

    enum class Kind { Area, Personal, Replies };
    struct Choice {
        Kind kind = Kind::Area;
        bluewave::MixRecord area;   // all zeros when the area is not in .MIX
        bluewave::InfArea info;
    };
    // What OK on entry i chooses; nothing when there is no such entry.
    std::optional<Choice> choose(std::int32_t i) const;

    // Add (or Drop) for entry i of a QWK packet: a reply to the board's
    // control name (DOOR.ID's CONTROLNAME, else "QMAIL") with subject
    // "ADD"/"DROP" and an empty text file AREA.NNN, appended to the .UPL
    // (made with its header when missing). False when nothing was written.
    bool requestQmail(std::int32_t i, bool add, const bluewave::InfHeader& inf,
                      std::int64_t now) const;
    // Whether the board takes the request: DOOR.ID's CONTROLTYPE lines,
    // when it lists any, name the ones it does.
    bool boardAccepts(bool add) const;

private:
    std::filesystem::path listFile(bool showAll) const;

    AreaListSource source_;
    std::vector<qwk::AreaListRecord> records_;
    std::uint32_t replyCount_ = 0;
};

// Makes the choice the window's area, as the Areas dialog's OK does.
void enterChosenArea(Navigator& navigator, bluewave::CTarveloDoc& doc,
                     const AreaList::Choice& choice);

} // namespace tarvelo::reading
