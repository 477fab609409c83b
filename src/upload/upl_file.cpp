/*
 * Treats the .UPL as a fixed header followed by records of one size, so a record's place follows
 * from its 1-based number and the number of records from the file size. No state is kept between
 * calls; each one looks at the disk again. ensureUplFile has to come before appendReply, which
 * does not create the file.
 */
#include "upload/upl_file.h"

#include "bluewave/packet_files.h"
#include "platform/files.h"
#include "upload/file_io.h"

namespace tarvelo::upload {

namespace fs = std::filesystem;

namespace {

// Record 1 is at 256 and record 2 at 576. The caller must pass n of at least 1, since n - 1 is
// unsigned and would wrap. The product is taken in 64 bits, so high record numbers do not
// overflow.
constexpr std::uint64_t recordOffset(std::uint32_t n)
{
    return UplHeader::kSize + static_cast<std::uint64_t>(UplRecord::kSize) * (n - 1);
}

} // namespace

fs::path replyDirFile(const fs::path& replyDir, std::string_view packetId,
                      std::string_view extension)
{
    return bluewave::packetFile(replyDir, packetId, extension);
}

bool ensureUplFile(const fs::path& replyDir, std::string_view packetId,
                   const bluewave::InfHeader& inf)
{
    const fs::path upl = replyDirFile(replyDir, packetId, ext::Upl);
    if (platform::fileExists(upl))
        return true;
    if (io::createExclusive(upl, io::bytesOf(makeUplHeader(inf))))
        return true;
    // someone else made it between the look and the create
    return platform::fileExists(upl);
}

std::optional<UplHeader> readUplHeader(const fs::path& upl)
{
    const auto bytes = io::readAt(io::writeTarget(upl), 0, UplHeader::kSize);
    if (!bytes)
        return std::nullopt;
    return io::recordFrom<UplHeader>(*bytes);
}

std::uint32_t storedReplyCount(const fs::path& upl)
{
    const std::uint64_t size = platform::fileSize(upl);
    // Also keeps the unsigned subtraction below from wrapping. A file of 1000 bytes gives 744 /
    // 320 = 2 records, and the last 104 bytes are not counted.
    if (size <= UplHeader::kSize)
        return 0;
    const std::uint64_t count = (size - UplHeader::kSize) / UplRecord::kSize;
    return count > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(count);
}

std::optional<UplRecord> readReply(const fs::path& upl, std::uint32_t n)
{
    if (n == 0 || n > storedReplyCount(upl))
        return std::nullopt;
    const auto bytes = io::readAt(io::writeTarget(upl), recordOffset(n), UplRecord::kSize);
    // A partial record is refused, because the file may have become shorter since it was counted.
    if (!bytes || bytes->size() != UplRecord::kSize)
        return std::nullopt;
    return io::recordFrom<UplRecord>(*bytes);
}

std::vector<UplRecord> readReplies(const fs::path& upl)
{
    std::vector<UplRecord> replies;
    const auto bytes = io::readAll(io::writeTarget(upl));
    if (!bytes || bytes->size() <= UplHeader::kSize)
        return replies;
    const std::string_view all(*bytes);
    // The subtraction cannot wrap: at starts below the size and moves on only when a whole record
    // was left. With 1000 bytes it stops at 896, where 104 remain.
    for (std::size_t at = UplHeader::kSize; all.size() - at >= UplRecord::kSize;
         at += UplRecord::kSize)
        replies.push_back(io::recordFrom<UplRecord>(all.substr(at, UplRecord::kSize)));
    return replies;
}

std::optional<std::uint32_t> appendReply(const fs::path& upl, const UplRecord& reply)
{
    const auto found = platform::resolveNoCase(upl);
    if (!found || io::sizeOf(*found) < UplHeader::kSize)
        return std::nullopt;
    // With 1000 bytes on disk, n is 3, the record goes to 896 and the file ends at 1216.
    const std::uint32_t n = storedReplyCount(*found) + 1;
    // a short tail left by a crash is overwritten, so records stay aligned
    if (!io::writeAt(*found, recordOffset(n), io::bytesOf(reply)))
        return std::nullopt;
    std::error_code ec;
    fs::resize_file(*found, recordOffset(n) + UplRecord::kSize, ec);
    if (ec)
        return std::nullopt;
    return n;
}

bool rewriteReply(const fs::path& upl, std::uint32_t n, const UplRecord& reply)
{
    // The file keeps its size, so the numbers of the other records stay valid.
    const auto found = platform::resolveNoCase(upl);
    if (!found || n == 0 || n > storedReplyCount(*found))
        return false;
    return io::writeAt(*found, recordOffset(n), io::bytesOf(reply));
}

std::optional<fs::path> findReplyText(const fs::path& replyDir, const UplRecord& reply)
{
    const std::string name = reply.fileName();
    // Tested before the directory is searched, so a name with a path in it cannot lead elsewhere.
    // writeUpiAndNet skips records by the same test.
    if (!platform::isPlainFileName(name))
        return std::nullopt;
    return platform::findNoCase(replyDir, name, platform::EntryKind::File);
}

} // namespace tarvelo::upload
