/*
 * Reads up to a ceiling of bytes from a regular file, cuts a trailing SAUCE record off them and
 * counts the line ends in what is left. The record is parsed before the cut and kept beside the
 * text. Each early return hands back a result whose loaded flag is still false.
 */
#include "viewer/ansi_file.h"

#include <algorithm>
#include <fstream>

namespace glyphos::viewer {

std::size_t lengthWithoutSauce(std::string_view bytes)
{
    const auto sauce = readSauce(bytes);
    return sauce ? sauce->textLength : bytes.size();
}

long long countLineEnds(std::string_view bytes)
{
    long long lines = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // CR LF counts once, at the CR: "a\r\nb\nc" gives 2.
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
    // The file may have shrunk since its size was taken; this drops the zero bytes a short read
    // leaves.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    result.sauce = readSauce(bytes);
    if (result.sauce)
        bytes.resize(result.sauce->textLength);
    result.loaded = true;
    result.fileSize = size;
    result.lineCount = countLineEnds(bytes);
    result.bytes = std::move(bytes);
    return result;
}

} // namespace glyphos::viewer
