/*
 * Gives each TempDir object its own folder and reads and writes whole files in it, byte for byte.
 * A folder that cannot be made throws, while a file that cannot be read or written adds a test
 * failure and lets the test go on.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarvelo::testing {
namespace fs = std::filesystem;

TempDir::TempDir()
{
    // mkdtemp overwrites the X characters in place, so it needs a string it may change.
    std::string templ = (fs::temp_directory_path() / "tarvelo-test-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch directory");
    path_ = templ;
}

TempDir::~TempDir()
{
    // Tests may leave folders without permissions behind; open them up first.
    std::error_code ec;
    // The mode is changed before increment steps into the folder, or the walk could not open it.
    // Symbolic links are skipped because chmod would follow them out of the scratch folder. Errors
    // go to ec, as a destructor must not throw.
    for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(path_, ec);
}

fs::path TempDir::write(std::string_view relative, std::string_view bytes) const
{
    const fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    writeFileBytes(file, bytes);
    return file;
}

std::string TempDir::read(std::string_view relative) const
{
    return readFileBytes(path_ / relative);
}

fs::path TempDir::makeDir(std::string_view relative) const
{
    const fs::path dir = path_ / relative;
    fs::create_directories(dir);
    return dir;
}

void writeFileBytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << file;
}

std::string readFileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << file;
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace tarvelo::testing
