#pragma once
// Shared by the forge writers: a packet's messages come from a source that
// hands them out area by area, so a writer never holds more than one.

#include "forge.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::forge::detail {

class MessageSource {
public:
    virtual ~MessageSource() = default;
    // Messages of head.areas[area], in packet order.
    virtual std::size_t count(std::size_t area) const = 0;
    virtual Message message(std::size_t area, std::size_t index) const = 0;
};

// Each writes its files into dir and returns their names, in the order a
// board puts them into the packet.
std::vector<std::string> writeBlueWaveFiles(const Packet& head, const MessageSource& source,
                                            const std::filesystem::path& dir, NameCase names);
std::vector<std::string> writeQwkFiles(const Packet& head, const MessageSource& source,
                                       const std::filesystem::path& dir, NameCase names);
// Messages, then the extra files; the directory is made when missing.
std::vector<std::string> writePacketFiles(const Packet& head, const MessageSource& source,
                                          const std::filesystem::path& dir, NameCase names);
std::vector<std::string> writeExtraFiles(const Packet& head, const std::filesystem::path& dir,
                                         NameCase names);

void zipFiles(const std::filesystem::path& dir, const std::vector<std::string>& names,
              const std::filesystem::path& zipPath, const DateTime& time);

// Throws when area numbers are empty or repeated, or not numbers in QWK.
void checkAreas(const Packet& head);

std::string caseName(std::string_view name, NameCase names);
std::string withLineEnds(std::string_view text, LineEnd lineEnd, std::string_view native);
bool isPersonal(const Packet& head, std::string_view to);
bool equalsNoCase(std::string_view a, std::string_view b);

// Seconds since 1970 of a date taken as UTC, and back.
std::int64_t toEpoch(const DateTime& date);
DateTime fromEpoch(std::int64_t seconds);
int weekday(const DateTime& date); // 0 Sunday

// A directory under the system temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void writeWholeFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace tarvelo::forge::detail
