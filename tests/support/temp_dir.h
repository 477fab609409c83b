#pragma once
// A scratch directory for one test, removed with everything in it afterwards.

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelo::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

    // Writes bytes to path()/relative (folders made as needed); returns the path.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const;
    std::string read(std::string_view relative) const;
    std::filesystem::path makeDir(std::string_view relative) const;

private:
    std::filesystem::path path_;
};

void writeFileBytes(const std::filesystem::path& file, std::string_view bytes);
// The whole file; fails the test (and returns "") when it cannot be read.
std::string readFileBytes(const std::filesystem::path& file);

} // namespace tarvelo::testing
