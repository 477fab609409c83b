/*
 * Supplies the offsets a window steps through, and reads and writes the files that hold them.
 * ListEntries::of takes length and start from the current area record and decodes the list index
 * file once, after which offset answers from that copy or computes the place in file order.
 * Writers pass through encodeOffsets and writeListFileBytes, the counterpart of decodeOffsets.
 * messageNumber is used with the descriptor from openQwkMessages, which stays invalid for packets
 * that are not QWK.
 */
#include "reading/list_index.h"

#include <algorithm>
#include <system_error>

#include "bluewave/doc_files.h"
#include "bluewave/message_loading.h"
#include "bluewave/tarvelo_doc.h"
#include "platform/files.h"
#include "platform/temp_names.h"
#include "reading/messages.h"

namespace tarvelo::reading {

namespace fs = std::filesystem;
namespace docfile = bluewave::docfile;

namespace {

constexpr std::size_t kEntrySize = 4;
constexpr std::uint32_t kQwkBlock = 128;
constexpr std::string_view kListTempTemplate = "~LXXXXXX";

} // namespace

ListEntries ListEntries::of(const bluewave::CTarveloDoc& doc)
{
    ListEntries list;
    const auto& pos = doc.position();
    list.length_ = pos.area.total();
    list.areaStart_ = pos.area.ftiOffset();
    const fs::path& file = doc.listIndexFile();
    // At most four bytes per message are read, so with a total of 3 nothing past byte 12 counts.
    // With no regular file, fromFile_ stays empty and each offset is computed.
    if (!file.empty() && docfile::regularFileSize(file))
        list.fromFile_ = decodeOffsets(
            docfile::readAt(file, 0, static_cast<std::size_t>(list.length_) * kEntrySize));
    return list;
}

std::uint32_t ListEntries::offset(std::int32_t i) const
{
    // With three offsets read and a length of 5, entries 0 to 2 come from the file and entry 3 is
    // areaStart_ plus three record sizes.
    if (i >= 0 && static_cast<std::size_t>(i) < fromFile_.size())
        return fromFile_[static_cast<std::size_t>(i)];
    return static_cast<std::uint32_t>(areaStart_ +
                                      static_cast<std::int64_t>(i) * bluewave::FtiRecord::kSize);
}

bool isMarkedOrSearchResults(const bluewave::CTarveloDoc& doc)
{
    // The suffix less its first two characters is looked for anywhere in the title, so changing
    // how these windows are titled also changes what counts as one.
    const std::string& title = doc.title();
    return title.find(text::SearchResultsSuffix.substr(2)) != std::string::npos ||
           title.find(text::MarkedSuffix.substr(2)) != std::string::npos;
}

bool hasOwnList(const bluewave::CTarveloDoc& doc)
{
    return doc.position().personalList || isMarkedOrSearchResults(doc);
}

std::string encodeOffsets(std::span<const std::uint32_t> offsets)
{
    std::string bytes;
    bytes.reserve(offsets.size() * kEntrySize);
    for (const std::uint32_t v : offsets) {
        // Lowest byte first: 0x150 becomes 50 01 00 00.
        for (std::size_t i = 0; i < kEntrySize; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return bytes;
}

std::vector<std::uint32_t> decodeOffsets(std::string_view bytes)
{
    std::vector<std::uint32_t> out;
    out.reserve(bytes.size() / kEntrySize);
    // Bytes after the last full entry are dropped: 10 bytes give two offsets.
    for (std::size_t at = 0; at + kEntrySize <= bytes.size(); at += kEntrySize) {
        std::uint32_t v = 0;
        // The step through unsigned char keeps bytes above 0x7F from being sign-extended over the
        // higher bits.
        for (std::size_t i = 0; i < kEntrySize; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        out.push_back(v);
    }
    return out;
}

bool writeListFile(const fs::path& file, std::span<const std::uint32_t> offsets)
{
    return writeListFileBytes(file, encodeOffsets(offsets));
}

bool writeListFileBytes(const fs::path& file, std::string_view bytes)
{
    if (file.empty())
        return false;
    // No old list to keep: the file is made in its place, and taken away
    // again when the write fails, which leaves what a failed rename leaves.
    if (docfile::Fd fd = docfile::createExclusive(file, 0600); fd.valid()) {
        const bool written = docfile::writeAll(fd, bytes);
        // close is called first so that it runs even after a failed write, and its own failure
        // counts as one too.
        if (fd.close() && written)
            return true;
        std::error_code ec;
        fs::remove(file, ec);
        return false;
    }
    const auto name = platform::uniqueTempName(file.parent_path(), kListTempTemplate);
    if (!name)
        return false;
    // The temporary file lies in the same directory, so the rename need not cross file systems.
    const fs::path tmp = file.parent_path() / *name;
    docfile::Fd fd = docfile::createExclusive(tmp, 0600);
    bool ok = fd.valid() && docfile::writeAll(fd, bytes);
    ok = fd.close() && ok;
    std::error_code ec;
    if (ok)
        fs::rename(tmp, file, ec);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

std::uint32_t messageNumber(const bluewave::FtiRecord& record, const docfile::Fd& qwkMessages)
{
    // The header is the block just before the text: for a text offset of 256 it is read at 128. A
    // smaller offset than one block would wrap below zero, so it falls through to the record's own
    // number.
    if (qwkMessages.valid() && record.textOffset() >= kQwkBlock) {
        const std::string header =
            docfile::readAt(qwkMessages, record.textOffset() - kQwkBlock, kQwkBlock);
        if (const auto number = bluewave::qwkHeaderMessageNumber(header))
            return *number;
    }
    return record.msgNumber();
}

docfile::Fd openQwkMessages(const bluewave::CTarveloDoc& doc)
{
    if (doc.packetKind() != bluewave::PacketKind::Qwk)
        return {};
    const auto file = platform::findNoCase(doc.packetDirectory(), bluewave::kQwkMessagesName);
    return file ? docfile::openRead(*file) : docfile::Fd{};
}

} // namespace tarvelo::reading
