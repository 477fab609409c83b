/*
 * Gives the fuzz targets their disk space and their input pieces. freshDir() builds on
 * scratchDir(), whose one directory per process comes from mkdtemp on first use, and writeFile()
 * fills what freshDir() returns. Failing to make a directory or write a file aborts the process,
 * so callers get no error to check.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace tarvelo::fuzz {

namespace fs = std::filesystem;

namespace {

class Scratch {
public:
    Scratch()
    {
        // mkdtemp replaces the six X's in place, so it needs a writable string, not a literal.
        std::string pattern = "/tmp/tarvelo-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir_ = pattern;
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// Writes to a volatile are observable, so the compiler cannot drop them or the values they depend
// on.
volatile std::uint64_t sink = 0;

} // namespace

void keep(std::string_view text)
{
    for (const char c : text)
        sink = sink + static_cast<unsigned char>(c);
}

void keep(std::uint64_t value)
{
    sink = sink + value;
}

const fs::path& scratchDir()
{
    static const Scratch scratch;
    return scratch.dir();
}

fs::path freshDir(std::string_view name)
{
    const fs::path dir = scratchDir() / std::string(name);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        std::abort();
    }
    return dir;
}

void writeFile(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes first, so the test below also sees a write that fails late.
    out.close();
    // a harness that cannot write its input would test nothing
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::abort();
    }
}

std::vector<std::string_view> splitParts(std::string_view input, std::size_t maxParts)
{
    std::vector<std::string_view> parts;
    // With maxParts 4 the loop cuts at most three pieces and the remainder becomes the fourth.
    // Empty input still gives one empty piece, so parts[0] exists.
    while (parts.size() + 1 < maxParts) {
        const std::size_t at = input.find(kFileSeparator);
        if (at == std::string_view::npos)
            break;
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + kFileSeparator.size());
    }
    parts.push_back(input);
    return parts;
}

} // namespace tarvelo::fuzz
