/*
 * Converts file requests and door settings between fixed-width records and ordinary strings.
 * Reading loads the whole file and slices it; writing builds the full contents first and hands
 * them over in one replacing call. loadOfflineConfig merges the .PDQ, .INF and .MIX into the
 * values an edit starts from, and saveOfflineConfig stores the edited result. The kAreaChanges
 * flag decides whether area tags are read, written and used, so code that fills areaTags must set
 * it as well.
 */
#include "upload/requests.h"

#include <algorithm>

#include "bluewave/packet_files.h"
#include "platform/files.h"
#include "upload/file_io.h"
#include "upload/upl_file.h"

namespace tarvelo::upload {

namespace fs = std::filesystem;
using bluewave::TextSlot;
using bluewave::textSlot;

namespace {

// Together 0x1B, which leaves out 0x04, kAreaChanges: user flags of 0x07 come out as 0x03.
// Settings taken from the .INF therefore write no area records until a caller sets that bit.
constexpr std::uint16_t kInfDoorFlags = door_flag::kHotkeys | door_flag::kExpert |
                                        door_flag::kGraphics | door_flag::kNoMyMail;

std::string_view cut(std::string_view s, std::size_t max)
{
    return s.substr(0, max);
}

} // namespace

std::string PdqHeader::keyword(std::size_t index) const
{
    // Keyword 3 starts at 3 * 21 = 63. The index is not checked here; the slot covers one that is
    // out of range.
    const TextSlot s = textSlot(kKeywords, kEntryCount, kEntryWidth, index);
    return in().text(s.offset, s.width);
}

void PdqHeader::setKeyword(std::size_t index, std::string_view text)
{
    const TextSlot s = textSlot(kKeywords, kEntryCount, kEntryWidth, index);
    out().setText(s.offset, s.width, text);
}

std::string PdqHeader::filter(std::size_t index) const
{
    // Filters repeat the keyword layout 210 bytes further on, so filter 3 starts at 273.
    const TextSlot s = textSlot(kFilters, kEntryCount, kEntryWidth, index);
    return in().text(s.offset, s.width);
}

void PdqHeader::setFilter(std::size_t index, std::string_view text)
{
    const TextSlot s = textSlot(kFilters, kEntryCount, kEntryWidth, index);
    out().setText(s.offset, s.width, text);
}

std::string PdqHeader::macro(std::size_t index) const
{
    // The last macro, index 2, starts at 420 + 2 * 78 = 576 and ends at 654, where the password
    // begins.
    const TextSlot s = textSlot(kMacros, kMacroCount, kMacroWidth, index);
    return in().text(s.offset, s.width);
}

void PdqHeader::setMacro(std::size_t index, std::string_view text)
{
    const TextSlot s = textSlot(kMacros, kMacroCount, kMacroWidth, index);
    out().setText(s.offset, s.width, text);
}

std::vector<std::string> readFileRequests(const fs::path& req)
{
    std::vector<std::string> names;
    const auto bytes = io::readAll(io::writeTarget(req));
    if (!bytes)
        return names;
    // A short record at the end of the file is still read, as far as it goes.
    for (std::size_t at = 0; at < bytes->size(); at += kRequestWidth) {
        const std::string_view record = std::string_view(*bytes).substr(at, kRequestWidth);
        // A name that fills all 13 bytes has no zero; find then gives npos and the whole record is
        // taken.
        std::string name(record.substr(0, record.find('\0')));
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

bool writeFileRequests(const fs::path& req, std::span<const std::string> names)
{
    std::string bytes;
    // An empty name becomes a record of zeros, which readFileRequests leaves out again.
    for (const std::string& name : names) {
        std::string record(cut(name, kRequestWidth));
        // A 12-character name gets one zero, a 13-character name none.
        record.resize(kRequestWidth, '\0');
        bytes += record;
    }
    return io::replaceAtomically(io::writeTarget(req), bytes);
}

bool saveFileRequests(const fs::path& replyDir, std::string_view packetId,
                      const bluewave::InfHeader& inf, std::span<const std::string> names)
{
    // When the .UPL cannot be ensured, the .REQ is not touched and the earlier requests stay.
    return ensureUplFile(replyDir, packetId, inf) &&
           writeFileRequests(replyDirFile(replyDir, packetId, ext::Req), names);
}

std::optional<OfflineConfig> readPdq(const fs::path& pdq)
{
    const auto bytes = io::readAll(io::writeTarget(pdq));
    if (!bytes)
        return std::nullopt;
    const std::string_view all(*bytes);
    // Starting at offset 0 is valid for a string of any length, so even an empty file does not
    // throw here.
    const auto header = io::recordFrom<PdqHeader>(all.substr(0, PdqHeader::kSize));

    OfflineConfig config;
    for (std::size_t i = 0; i < config.keywords.size(); ++i) {
        config.keywords[i] = header.keyword(i);
        config.filters[i] = header.filter(i);
    }
    for (std::size_t i = 0; i < config.macros.size(); ++i)
        config.macros[i] = header.macro(i);
    config.password = header.password();
    config.passwordUse = header.passwordUse();
    config.flags = header.flags();
    // The size test protects the unsigned subtraction in the loop condition from wrapping on a
    // short file.
    if ((config.flags & door_flag::kAreaChanges) && all.size() > PdqHeader::kSize) {
        // A file of 725 bytes has 47 after the header: two records are read and the last 5 bytes
        // ignored.
        for (std::size_t at = PdqHeader::kSize; all.size() - at >= PdqHeader::kAreaRecordWidth;
             at += PdqHeader::kAreaRecordWidth) {
            const std::string_view record = all.substr(at, PdqHeader::kAreaRecordWidth);
            // Unlike file requests, an empty tag is kept as an entry.
            config.areaTags.emplace_back(record.substr(0, record.find('\0')));
        }
    }
    return config;
}

bool writePdq(const fs::path& pdq, const OfflineConfig& config)
{
    PdqHeader header;
    for (std::size_t i = 0; i < config.keywords.size(); ++i) {
        header.setKeyword(i, config.keywords[i]);
        header.setFilter(i, config.filters[i]);
    }
    for (std::size_t i = 0; i < config.macros.size(); ++i)
        header.setMacro(i, config.macros[i]);
    header.setPassword(config.password);
    header.setPasswordUse(config.passwordUse);
    header.setFlags(config.flags);

    std::string bytes(io::bytesOf(header));
    if (config.flags & door_flag::kAreaChanges) {
        for (const std::string& tag : config.areaTags) {
            // zero-terminated within the record, like every other tag
            std::string record(cut(tag, PdqHeader::kAreaRecordWidth - 1));
            record.resize(PdqHeader::kAreaRecordWidth, '\0');
            bytes += record;
        }
    }
    return io::replaceAtomically(io::writeTarget(pdq), bytes);
}

OfflineConfig offlineConfigFromInf(const bluewave::InfHeader& inf)
{
    OfflineConfig config;
    for (std::size_t i = 0; i < config.keywords.size(); ++i) {
        config.keywords[i] = inf.keyword(i);
        config.filters[i] = inf.filter(i);
    }
    for (std::size_t i = 0; i < config.macros.size(); ++i)
        config.macros[i] = inf.macro(i);
    config.password = inf.password();
    config.passwordUse = inf.passwordUse();
    // The published user-flag bits, the same as the .PDQ's; the area-changes
    // bit means nothing in the .INF.
    config.flags = inf.userFlags() & kInfDoorFlags;
    // areaTags is left empty; for such a start loadOfflineConfig takes the active areas from the
    // .MIX.
    return config;
}

OfflineConfigStart loadOfflineConfig(const fs::path& packetDir, const fs::path& replyDir,
                                     std::string_view packetId)
{
    OfflineConfigStart start;
    // Without a readable .INF the area list stays empty, but settings can still come from the
    // .PDQ.
    const auto inf = bluewave::readInf(bluewave::packetFile(packetDir, packetId, ".INF"));
    if (inf) {
        for (const bluewave::InfArea& area : inf->areas)
            start.areas.push_back({area.areaNumber(), area.echoTag(), area.title(), false});
    }

    // The .PDQ replaces the .INF settings as a whole; the two are not mixed field by field. With
    // neither file the defaults remain.
    if (auto pdq = readPdq(replyDirFile(replyDir, packetId, ext::Pdq))) {
        start.config = std::move(*pdq);
        start.areasFromPdq = (start.config.flags & door_flag::kAreaChanges) != 0;
    } else if (inf) {
        start.config = offlineConfigFromInf(inf->header);
    }

    const auto& tags = start.config.areaTags;
    if (start.areasFromPdq) {
        // Tags must match exactly, including case. With the flag set but no area records, every
        // area comes out inactive; a tag the .INF does not list stays in areaTags without an entry
        // here.
        for (ConfigArea& area : start.areas)
            area.active = std::find(tags.begin(), tags.end(), area.tag) != tags.end();
    } else {
        // The .MIX is searched by area number, whereas the .PDQ goes by tag.
        const auto mix = bluewave::readMix(bluewave::packetFile(packetDir, packetId, ".MIX"));
        for (ConfigArea& area : start.areas)
            area.active = bluewave::findMix(mix, area.number).has_value();
    }
    return start;
}

bool saveOfflineConfig(const fs::path& replyDir, std::string_view packetId,
                       const bluewave::InfHeader& inf, const OfflineConfig& config)
{
    // The reverse order of saveFileRequests: false can also mean that the new .PDQ is in place and
    // only the .UPL failed.
    return writePdq(replyDirFile(replyDir, packetId, ext::Pdq), config) &&
           ensureUplFile(replyDir, packetId, inf);
}

} // namespace tarvelo::upload
