#pragma once
// Reading and writing the Blue Wave download files. Each function opens its
// file, does its work and closes it again; no file stays open.
//
// Paths are full paths; the last component is looked up without regard to
// case (a peer may have written testbw.mix where we ask for TESTBW.Mix), and
// a writer replaces the file under the spelling it already has.
//
// Truncated files: a record cut short by the end of its file is read as far
// as the file goes and the rest is zero, so .INF area and .MIX lists keep a
// short last record. Counts the format defines by division (.FTI records
// for the .XTI, Personal.Idx entries) take whole records only.

#include "bluewave/records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::bluewave {

struct InfFile {
    InfHeader header;
    std::vector<InfArea> areas; // in the board's order
};

// --- packet directory -------------------------------------------------------

// Base name (up to the first '.') of the first "*.INF" in dir, or nullopt
// when there is none or its base name is empty.
std::optional<std::string> findPacketId(const std::filesystem::path& dir);

// dir/packetId+extension under the spelling found on disk, or with the given
// spelling when no such file exists yet (the name a writer should use).
std::filesystem::path packetFile(const std::filesystem::path& dir,
                                 std::string_view packetId, std::string_view extension);

// --- .INF -------------------------------------------------------------------

// nullopt when the file is missing or unreadable; a file shorter than the
// header reads as far as it goes, the rest zero.
std::optional<InfHeader> readInfHeader(const std::filesystem::path& inf);
std::optional<InfFile> readInf(const std::filesystem::path& inf);
bool writeInf(const std::filesystem::path& inf, const InfHeader& header,
              std::span<const InfArea> areas);

// The area whose number text equals number exactly ("1" is not "10").
std::optional<std::size_t> findArea(std::span<const InfArea> areas, std::string_view number);

// --- .MIX -------------------------------------------------------------------

// Empty when the file is missing.
std::vector<MixRecord> readMix(const std::filesystem::path& mix);
std::optional<MixRecord> readMixFor(const std::filesystem::path& mix, std::string_view areaNumber);
std::optional<std::size_t> findMix(std::span<const MixRecord> mix, std::string_view areaNumber);
bool writeMix(const std::filesystem::path& mix, std::span<const MixRecord> records);

// --- .FTI -------------------------------------------------------------------

// The record at a byte offset; nullopt when the offset is at or past the end
// of the file (or there is no file). A record cut short by the end of the
// file reads as far as it goes, the rest zero.
std::optional<FtiRecord> readFti(const std::filesystem::path& fti, std::uint64_t offset);
// Whole records in the file: its size / 186.
std::uint64_t ftiRecordCount(const std::filesystem::path& fti);
bool writeFti(const std::filesystem::path& fti, std::span<const FtiRecord> records);

// --- .XTI -------------------------------------------------------------------

// A new status file with one zero record per whole .FTI record (an .FTI of
// 0 bytes gives an .XTI of 0 bytes). Replaces any file there.
bool createXti(const std::filesystem::path& xti, const std::filesystem::path& fti);
bool createXti(const std::filesystem::path& xti, std::uint64_t ftiRecords);

// nullopt when there is no record for that message.
std::optional<XtiRecord> readXti(const std::filesystem::path& xti, std::uint32_t globalNumber);
// Every record; a short last one is left out.
std::vector<XtiRecord> readXtiAll(const std::filesystem::path& xti);
// Writes the status byte only, the second byte is carried. False (and no
// write) when the file has no record for that message: the file never grows.
bool writeXtiStatus(const std::filesystem::path& xti, std::uint32_t globalNumber,
                    std::uint8_t status);
// Sets bits in the status byte, keeping the others.
bool setXtiBits(const std::filesystem::path& xti, std::uint32_t globalNumber,
                std::uint8_t bits);

// --- Personal.Idx -----------------------------------------------------------

inline constexpr std::string_view kPersonalIdxName = "Personal.Idx";

// .FTI offsets in file order; empty when the file is missing.
std::vector<std::uint32_t> readPersonalIdx(const std::filesystem::path& idx);
bool writePersonalIdx(const std::filesystem::path& idx, std::span<const std::uint32_t> ftiOffsets);

} // namespace tarvelo::bluewave
