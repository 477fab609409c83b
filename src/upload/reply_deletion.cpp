/*
 * Sorts the records of the .UPL into bytes to keep and file names to delete, swaps the new .UPL
 * into place, and only then removes other files. Removals after the swap are best effort: their
 * errors are dropped and ok stays true.
 */
#include "upload/reply_deletion.h"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "upload/file_io.h"
#include "upload/upl_file.h"

namespace tarvelo::upload {

namespace fs = std::filesystem;

namespace {

std::string lowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void removeIfThere(const fs::path& path)
{
    // The file is looked up without regard to case, which is why deleteReplies compares names in
    // lower case.
    if (const auto found = platform::resolveNoCase(path)) {
        std::error_code ec;
        fs::remove(*found, ec);
    }
}

bool anyOf(const fs::path& replyDir, std::string_view packetId,
           std::initializer_list<std::string_view> extensions)
{
    return std::any_of(extensions.begin(), extensions.end(), [&](std::string_view e) {
        return platform::fileExists(replyDirFile(replyDir, packetId, e));
    });
}

void removeReplyPackets(std::string_view packetId, PacketKind kind, std::string_view replyFolder)
{
    if (replyFolder.empty())
        return;
    const fs::path folder(platform::withFolderSeparator(std::string(replyFolder)));
    removeIfThere(folder / (std::string(packetId) + std::string(ext::BlueWavePacket)));
    if (kind == PacketKind::Qwk)
        removeIfThere(folder / (std::string(packetId) + std::string(ext::QwkPacket)));
}

} // namespace

DeleteResult deleteReplies(const fs::path& replyDir, std::string_view packetId, PacketKind kind,
                           std::span<const std::uint32_t> numbers, std::string_view replyFolder)
{
    DeleteResult result;
    const fs::path upl = replyDirFile(replyDir, packetId, ext::Upl);
    const auto bytes = io::readAll(upl);
    if (!bytes)
        return result;

    // As a set, repeated numbers do no harm; 0 and numbers past the end are never asked for by the
    // loop.
    const std::set<std::uint32_t> doomed(numbers.begin(), numbers.end());
    const std::vector<UplRecord> replies = readReplies(upl);
    // The header is carried over byte for byte.
    std::string kept = bytes->substr(0, UplHeader::kSize);
    std::vector<std::string> deletedNames;
    std::set<std::string> keptNames;
    // Numbers are positions in the current file. Deleting 2 out of 1, 2, 3 moves the old 3 to 2,
    // so numbers held from before the call are stale afterwards.
    for (std::uint32_t n = 1; n <= replies.size(); ++n) {
        const UplRecord& reply = replies[n - 1];
        if (doomed.count(n)) {
            deletedNames.push_back(reply.fileName());
        } else {
            kept += io::bytesOf(reply);
            keptNames.insert(lowerCase(reply.fileName()));
            ++result.remaining;
        }
    }

    if (!io::replaceVia(replyDirFile(replyDir, packetId, ext::Up1), upl, kept))
        return result;
    result.ok = true;

    // A separate pass, since a record kept later in the file may share a name with one deleted
    // earlier; keptNames has to be complete first.
    for (const std::string& name : deletedNames) {
        if (!platform::isPlainFileName(name) || keptNames.count(lowerCase(name)))
            continue;
        removeIfThere(replyDir / name);
    }

    if (result.remaining == 0) {
        if (!anyOf(replyDir, packetId, {ext::Req, ext::Pdq})) {
            std::error_code ec;
            // Stays false when the removal fails, although the deletion itself counts as done.
            result.uplRemoved = fs::remove(upl, ec);
        }
        // These go even when a .REQ or .PDQ keeps the .UPL header in place.
        removeIfThere(replyDirFile(replyDir, packetId, ext::Upi));
        removeReplyPackets(packetId, kind, replyFolder);
    }
    return result;
}

} // namespace tarvelo::upload
