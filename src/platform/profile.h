#pragma once
// Private-profile (INI) settings file: "[Section]" headers and "key=value" lines.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::platform {

// One INI file on disk. Every call looks at the file (and a write rewrites
// it), so what another part of the program or another instance wrote a
// moment ago is always seen; the parsed text is kept between calls and used
// again only while the file's identity, size and times show no change.
// Sections and keys are matched without regard to ASCII case; values are kept
// exactly as written; comments, blank and unknown lines survive a rewrite.
class ProfileFile {
public:
    explicit ProfileFile(std::filesystem::path file);
    // Copies share the kept text (a move copies too, so nothing is left empty).
    ProfileFile(const ProfileFile&) = default;
    ProfileFile& operator=(const ProfileFile&) = default;

    const std::filesystem::path& path() const { return file_; }

    // nullopt when the key (or the file) is absent; "" when present and empty.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;

    // Key names of a section in file order (empty when absent).
    std::vector<std::string> keys(std::string_view section) const;

    // Creates the folder and the file on first write. The new file is written
    // beside the old one and renamed into place. False when that failed, when
    // an existing file cannot be read (it is then left alone), or when the
    // text would not read back as written (a line break or NUL anywhere, '='
    // in the key, ']' in the section, blanks around a name).
    bool write(std::string_view section, std::string_view key, std::string_view value);

    // Removes a key; true when the file no longer holds it.
    bool remove(std::string_view section, std::string_view key);

    // The parsed file and what it looked like when read (profile.cpp).
    struct Cache;

private:
    std::filesystem::path file_;
    std::shared_ptr<Cache> cache_;
};

// $XDG_CONFIG_HOME/tarvelo/TARVELO.INI (default ~/.config/tarvelo/TARVELO.INI).
std::filesystem::path defaultSettingsFile();

} // namespace tarvelo::platform
