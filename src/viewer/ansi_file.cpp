#include "viewer/ansi_file.h"

#include <algorithm>
#include <fstream>

namespace glyphos::viewer {
namespace {

// SAUCE record, 128 bytes at the very end of the file
//   +0  id             7  "SAUCE00"
// +104  comment lines  1  count of 64-byte lines in the COMNT block before it
constexpr std::size_t kSauceSize = 128;
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::size_t kSauceCommentsOffset = 104;
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kCommentLineSize = 64;
constexpr char kEndOfFile = 0x1A;

} // namespace

std::size_t lengthWithoutSauce(std::string_view bytes)
{
    if (bytes.size() < kSauceSize)
        return bytes.size();
    std::size_t end = bytes.size() - kSauceSize;
    if (bytes.substr(end, kSauceId.size()) != kSauceId)
        return bytes.size();
    const std::size_t comments =
        static_cast<unsigned char>(bytes[end + kSauceCommentsOffset]);
    const std::size_t commentBlock = kCommentId.size() + comments * kCommentLineSize;
    if (comments > 0 && end >= commentBlock &&
        bytes.substr(end - commentBlock, kCommentId.size()) == kCommentId)
        end -= commentBlock;
    if (end > 0 && bytes[end - 1] == kEndOfFile)
        --end;
    return end;
}

long long countLineEnds(std::string_view bytes)
{
    long long lines = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')))
            ++lines;
    }
    return lines;
}

AnsiText loadAnsiFile(const std::filesystem::path& file, std::size_t ceiling)
{
    AnsiText result;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return result;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec)
        return result;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return result;
    std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(size, ceiling)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad())
        return result;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    bytes.resize(lengthWithoutSauce(bytes));
    result.loaded = true;
    result.lineCount = countLineEnds(bytes);
    result.bytes = std::move(bytes);
    return result;
}

} // namespace glyphos::viewer
