#include "packets/archive_type.h"

#include <array>
#include <fstream>

namespace tarvelo::packets {

namespace {

bool bytesAre(std::span<const unsigned char> head, std::size_t at, unsigned char first,
              unsigned char second)
{
    return head.size() >= at + 2 && head[at] == first && head[at + 1] == second;
}

} // namespace

ArchiveType detectArchiveType(std::span<const unsigned char> head)
{
    if (bytesAre(head, 0, 'Z', 'O'))
        return ArchiveType::Zoo;
    if (bytesAre(head, 0, 'P', 'K'))
        return ArchiveType::Zip;
    if (!head.empty() && head[0] == 0x1A)
        return ArchiveType::Arc;
    if (bytesAre(head, 2, '-', 'l'))
        return ArchiveType::Lzh;
    if (bytesAre(head, 0, 0x60, 0xEA))
        return ArchiveType::Arj;
    return ArchiveType::Unknown;
}

ArchiveType detectArchiveType(const std::filesystem::path& packet)
{
    std::ifstream in(packet, std::ios::binary);
    if (!in)
        return ArchiveType::Unknown;
    std::array<char, 4> raw{};
    in.read(raw.data(), raw.size());
    std::array<unsigned char, 4> head{};
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; ++i)
        head[i] = static_cast<unsigned char>(raw[i]);
    return detectArchiveType(std::span<const unsigned char>(head.data(), got));
}

} // namespace tarvelo::packets
