/*
 * Reads written packets back byte by byte, so that the tests do not rely on the code they check.
 * The integer readers take little-endian values at an offset, and ScratchDir gives a test a
 * directory that goes away with it.
 */
#pragma once
// Plain reads of the files forge writes, independent of the writers' code.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace forge_test {

inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline unsigned u8(std::string_view b, std::size_t at)
{
    // at() throws past the end, so a truncated file fails the test instead of reading stray
    // memory.
    return static_cast<unsigned char>(b.at(at));
}
inline unsigned u16(std::string_view b, std::size_t at)
{
    return u8(b, at) | (u8(b, at + 1) << 8);
}
inline std::uint32_t u32(std::string_view b, std::size_t at)
{
    return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}
// Zero-terminated text within its field.
inline std::string text(std::string_view b, std::size_t at, std::size_t width)
{
    const std::string_view field = b.substr(at, width);
    return std::string(field.substr(0, field.find('\0')));
}

class ScratchDir {
public:
    ScratchDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "forge-test-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself.
        if (mkdtemp(templ.data()) != nullptr)
            path_ = templ;
    }
    ~ScratchDir()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace forge_test
