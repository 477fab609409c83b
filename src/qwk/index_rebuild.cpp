/*
 * Rebuilds a packet's .NDX files by walking MESSAGES.DAT from header to header. The old index
 * files are deleted first, because new records are appended to whatever exists. A message with
 * text gives a record naming its header's block, filed under its conference and, when addressed to
 * the user, in the personal index as well. Records gather in memory and reach the disk in batches,
 * while progress and yielding run as the scan moves on.
 */
#include "qwk/index_rebuild.h"

#include <cstdio>
#include <fstream>
#include <map>

#include "platform/files.h"
#include "qwk/block_reader.h"
#include "qwk/messages.h"
#include "qwk/qwk_format.h"

namespace tarvelo::qwk {

namespace fs = std::filesystem;

namespace {

// Records wait here and go out in batches: a busy packet has many
// conferences, too many to keep a file open for each.
class IndexWriter {
public:
    explicit IndexWriter(fs::path dir) : dir_(std::move(dir)) {}
    ~IndexWriter() { flush(); }
    IndexWriter(const IndexWriter&) = delete;
    IndexWriter& operator=(const IndexWriter&) = delete;

    void add(const std::string& name, std::uint32_t block, std::uint16_t conference)
    {
        const auto mbf = mbfFromBlock(block);
        std::string& pending = pending_[name];
        pending.append(reinterpret_cast<const char*>(mbf.data()), mbf.size());
        // Just the low byte is kept here: conference 300 is stored as 44, and the file name
        // carries the full number.
        pending.push_back(static_cast<char>(conference & 0xFFu));
        pendingBytes_ += kIndexRecord;
        if (pendingBytes_ >= kFlushAt)
            flush();
    }

    void flush()
    {
        for (auto& [name, bytes] : pending_) {
            // Names stay in the map after a batch, so skipping the empty ones avoids reopening
            // their files for nothing.
            if (bytes.empty())
                continue;
            std::ofstream out(dir_ / name, std::ios::binary | std::ios::app);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.clear();
        }
        pendingBytes_ = 0;
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    fs::path dir_;
    std::map<std::string, std::string> pending_;
    std::size_t pendingBytes_ = 0;
};

void deleteIndexFiles(const fs::path& dir)
{
    for (const std::string& name : platform::findEntries(dir, "*.NDX", platform::EntryKind::File)) {
        std::error_code ec;
        fs::remove(dir / name, ec);
    }
}

// The number is stored low byte first: 0x2C 0x01 is 0x012C, or 300. With a blank high byte, 0x05
// 0x20 gives 5 and not 8197.
std::uint16_t conferenceOf(const MessageHeader& header)
{
    const std::uint8_t low = header.bytes[MessageHeader::kConference];
    std::uint8_t high = header.bytes[MessageHeader::kConference + 1];
    // some boards leave the high byte blank
    if (high == ' ')
        high = 0;
    return static_cast<std::uint16_t>(low | (high << 8));
}

class PercentShown {
public:
    explicit PercentShown(Progress& progress) : progress_(progress) {}
    void update(std::uint64_t position, std::uint64_t length)
    {
        if (length == 0)
            return;
        // A header may state more blocks than the file holds and carry position past the end,
        // hence the cap at 100.
        const long percent = static_cast<long>(position >= length ? 100 : position * 100 / length);
        // Shows multiples of five, once for each run of equal values. A step from 9 to 11 shows
        // nothing, and last_ starts at -1 so that 0 gets through.
        if (percent % 5 != 0 || percent == last_)
            return;
        last_ = percent;
        progress_.setLowerText(text::percentComplete(percent));
    }

private:
    Progress& progress_;
    long last_ = -1;
};

} // namespace

std::string indexFileName(std::uint32_t conference)
{
    char name[32];
    // Pads to three digits but does not cut: 7 gives 007.NDX and 1234 gives 1234.NDX.
    std::snprintf(name, sizeof name, "%03u.NDX", static_cast<unsigned>(conference));
    return name;
}

RebuildStats rebuildIndexFiles(const fs::path& packetDir, std::string_view login, std::string_view alias,
                               platform::Yield& yield, Progress& progress)
{
    progress.setUpperText(text::RebuildingIndices);
    deleteIndexFiles(packetDir);

    RebuildStats stats;
    const auto messagesPath = platform::findNoCase(packetDir, kMessagesDat);
    if (!messagesPath)
        return stats;
    BlockReader messages(*messagesPath);
    const std::uint64_t length = messages.size();
    IndexWriter writer(packetDir);
    PercentShown shown(progress);

    std::uint64_t position = kBlock; // the packet header is not a message
    MessageHeader header;
    while (position < length) {
        // a header cut by the end of the file holds no message
        if (messages.read(position, header.bytes) < kBlock)
            break;
        // Index records count blocks from 1, and the number must be taken before position moves
        // on. With 128-byte blocks, a header at offset 128 is block 2; if it states 3 blocks, the
        // next header is expected at offset 512, block 5.
        const auto block = static_cast<std::uint32_t>(position / kBlock + 1);
        position += kBlock;
        const std::int64_t textBlocks = statedBlockCount(header) - 1;
        // A header-only message (block count 1) or a damaged one gets no
        // record; the scan goes on with the very next block, so the message
        // after it is not lost.
        if (textBlocks > 0) {
            position += static_cast<std::uint64_t>(textBlocks) * kBlock;
            const std::uint16_t conference = conferenceOf(header);
            writer.add(indexFileName(conference), block, conference);
            ++stats.messages;
            const std::string to = header.field(MessageHeader::kTo, MessageHeader::kNameWidth);
            if (isPersonalPrefix(to, login, alias)) {
                writer.add(std::string(kPersonalNdx), block, conference);
                ++stats.personal;
            }
        }
        shown.update(position, length);
        yield.yield();
    }
    // Writes the last, partly filled batch before returning; the flush in the destructor then
    // finds nothing pending.
    writer.flush();
    return stats;
}

} // namespace tarvelo::qwk
