#pragma once
// What the tquz test programs share: running programs, files and their bytes.

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tquz_test {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string err;
};

// The argument vector of args, for exec; valid while args lives.
inline std::vector<char*> argvOf(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// An unnamed file for a child's stderr.
inline int stderrFile()
{
    char errPath[] = "/tmp/tquz-test-stderr-XXXXXX";
    const int errFd = mkstemp(errPath);
    unlink(errPath);
    return errFd;
}

// Waits for pid (none when it is not above 0), reads and closes errFd.
inline RunResult finishRun(pid_t pid, int errFd)
{
    RunResult result;
    if (pid > 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    lseek(errFd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(errFd, buffer, sizeof buffer)) > 0)
        result.err.append(buffer, static_cast<size_t>(got));
    close(errFd);
    return result;
}

// Programs run as their own processes, never through a shell; argv[0] is looked up on PATH.
inline RunResult run(const std::vector<std::string>& args, const std::string& cwd = {})
{
    std::vector<char*> argv = argvOf(args);
    const int errFd = stderrFile();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return finishRun(pid, errFd);
}

inline void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every byte value, so text-mode or charset conversion anywhere shows up.
inline std::string binaryBytes(size_t size, unsigned salt)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + salt * 7 + (i >> 8)) & 0xFF);
    return bytes;
}

// Bytes that deflate cannot shrink, so a packed archive is as big as its input.
inline std::string incompressibleBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 2463534242u;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

// Where one entry of a zip lies, found by its name in the central directory.
struct ZipSpots {
    size_t central = 0;  // its central directory header
    size_t local = 0;    // its local header
    size_t data = 0;     // its first byte of data
    size_t compressedSize = 0;
};

inline uint32_t getLe(const std::string& bytes, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

inline void putLe(std::string& bytes, size_t at, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline ZipSpots findZipEntry(const std::string& zip, const std::string& name)
{
    for (size_t at = zip.find("PK\1\2"); at != std::string::npos; at = zip.find("PK\1\2", at + 4)) {
        const size_t nameLength = getLe(zip, at + 28, 2);
        if (zip.compare(at + 46, nameLength, name) != 0)
            continue;
        ZipSpots spots;
        spots.central = at;
        spots.local = getLe(zip, at + 42, 4);
        spots.compressedSize = getLe(zip, at + 20, 4);
        spots.data = spots.local + 30 + getLe(zip, spots.local + 26, 2) + getLe(zip, spots.local + 28, 2);
        return spots;
    }
    return {};
}

// The same CRC-32 field in the entry's local and central headers.
inline void setCrcEverywhere(std::string& zip, const ZipSpots& spots, uint32_t crc)
{
    putLe(zip, spots.central + 16, crc, 4);
    putLe(zip, spots.local + 14, crc, 4);
}

// Ways a zip made by Info-ZIP is damaged in one entry, named by the damage.
enum class Damage { Crc, Data, SizeTooSmall, Truncated };

inline const char* damageName(Damage damage)
{
    static const char* const names[] = {"Crc", "Data", "SizeTooSmall", "Truncated"};
    return names[static_cast<int>(damage)];
}

inline std::string damaged(std::string zip, const std::string& name, Damage damage)
{
    const ZipSpots spots = findZipEntry(zip, name);
    switch (damage) {
    case Damage::Crc:
        setCrcEverywhere(zip, spots, getLe(zip, spots.central + 16, 4) ^ 0x00010000);
        break;
    case Damage::Data:
        zip[spots.data + spots.compressedSize / 2] ^= 0x55;
        break;
    case Damage::SizeTooSmall:
        putLe(zip, spots.central + 24, getLe(zip, spots.central + 24, 4) - 1, 4);
        putLe(zip, spots.local + 22, getLe(zip, spots.local + 22, 4) - 1, 4);
        break;
    case Damage::Truncated:
        zip.resize(spots.data + spots.compressedSize / 2);
        break;
    }
    return zip;
}

}  // namespace tquz_test
