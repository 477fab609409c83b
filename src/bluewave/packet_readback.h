#pragma once
// Reading back an archive this program had written, before the file it
// replaces (a reply packet, the download packet) or the files it holds (the
// replies) are given up. The archive is unpacked with the user's open
// template into a private scratch folder and compared file by file.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_lock.h"
#include "platform/prompter.h"

namespace tarvelo::bluewave::readback {

struct ExpectedFile {
    std::string name;              // compared without regard to case
    std::filesystem::path content; // the file whose bytes the entry must have
};

// For each expected name, the index of its partner among listed: names equal
// without regard to case, the exact spelling paired first. nullopt when a
// name has fewer partners than it needs, or more (a second spelling would be
// a second candidate for the reader), or, with nothingElse, when listed holds
// a name nobody expects.
std::optional<std::vector<std::size_t>> matchNames(std::span<const std::string> listed,
                                                   std::span<const std::string> expected,
                                                   bool nothingElse);

// Names of the regular files of dir (links and folders left out).
std::vector<std::string> regularFiles(const std::filesystem::path& dir);

// Both are regular files (no link followed) with the same bytes.
bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b);

// dir holds each expected file once, byte for byte; with nothingElse,
// nothing more.
bool holdsFiles(const std::filesystem::path& dir, std::span<const ExpectedFile> expected,
                bool nothingElse);

// A private folder (mode 0700, locked against another instance's sweep),
// removed with the object.
class ScratchFolder {
public:
    // nullptr when it could not be made.
    static std::unique_ptr<ScratchFolder> make(const std::filesystem::path& parent,
                                               std::string_view nameTemplate);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    explicit ScratchFolder(std::filesystem::path path);
    std::filesystem::path path_;
    std::unique_ptr<platform::DirectoryLock> lock_;
};

enum class Unpacked {
    Yes,     // the open template ran; the scratch folder shows what came out
    Told,    // the archiver was not found or not started: the user was told
    Failed,  // no scratch folder, another archiver running, or it reported failure
};

// Unpacks archive with the open template into a new scratch folder under
// parent; the folder is handed back whatever the outcome (nullptr when it
// could not be made). A failure is told naming shownAs when given: a
// private copy's own name means nothing to the user.
Unpacked unpackToScratch(std::string_view openTemplate, const std::filesystem::path& archive,
                         const std::filesystem::path& parent, std::string_view nameTemplate,
                         platform::Prompter& prompter, platform::Yield& yield,
                         std::unique_ptr<ScratchFolder>& scratch,
                         const std::filesystem::path& shownAs = {});

} // namespace tarvelo::bluewave::readback
