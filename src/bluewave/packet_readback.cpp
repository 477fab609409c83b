/*
 * Unpacks an archive into a temporary folder, and tells whether a folder holds an expected set of
 * files, byte for byte. unpackToScratch makes the folder and hands it to the caller as a
 * ScratchFolder, whose end deletes it, so it must outlive any use of the unpacked files.
 * holdsFiles lists a folder, lets matchNames pair the expected names with the listed ones, and
 * passes each pair to sameBytes. Names are paired without regard to ASCII case, but contents must
 * be identical.
 */
#include "bluewave/packet_readback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>

#include "packets/archiver.h"
#include "platform/files.h"
#include "platform/temp_names.h"

namespace tarvelo::bluewave::readback {

namespace fs = std::filesystem;

namespace {

// Lowers A to Z only and leaves other bytes alone, so the result does not depend on the locale. It
// serves as a grouping key, not as a name to open.
std::string folded(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Owns one descriptor and closes it once; a copy would close the same number twice. A failed open
// stays as -1, which isRegular turns into false.
class ReadFd {
public:
    // With O_NOFOLLOW the open fails if the last path component is a symbolic link, so a link
    // never compares equal to a file.
    explicit ReadFd(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)) {}
    ~ReadFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReadFd(const ReadFd&) = delete;
    ReadFd& operator=(const ReadFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool isRegular(int fd, off_t& size)
{
    // Asking the open descriptor rather than the path makes type and size belong to the very file
    // that is read afterwards.
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    return true;
}

// Reads up to n bytes, going on after a short read; -1 on an error.
ssize_t readFully(int fd, char* buf, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

} // namespace

// Entry i of the result is the index in listed that belongs to expected[i], and no listed entry is
// used twice. Listed "a.txt", "A.TXT" against expected "A.TXT", "A.txt" gives 1, 0: the first
// finds its exact spelling, the second takes what is left.
std::optional<std::vector<std::size_t>> matchNames(std::span<const std::string> listed,
                                                   std::span<const std::string> expected,
                                                   bool nothingElse)
{
    std::map<std::string, std::vector<std::size_t>> listedByName;
    for (std::size_t i = 0; i < listed.size(); ++i)
        listedByName[folded(listed[i])].push_back(i);
    std::map<std::string, std::vector<std::size_t>> expectedByName;
    for (std::size_t i = 0; i < expected.size(); ++i)
        expectedByName[folded(expected[i])].push_back(i);

    std::vector<std::size_t> partner(expected.size());
    for (const auto& [name, wanted] : expectedByName) {
        const auto found = listedByName.find(name);
        // The counts must agree even when other files are allowed, so a second spelling of an
        // expected name is refused.
        if (found == listedByName.end() || found->second.size() != wanted.size())
            return std::nullopt;
        std::vector<std::size_t> candidates = found->second;
        std::vector<std::size_t> unpaired;
        // Exact spellings go first; otherwise a name that differs in case could take the entry
        // another name matches exactly.
        for (const std::size_t e : wanted) {
            const auto exact = std::find_if(candidates.begin(), candidates.end(),
                                            [&](std::size_t l) { return listed[l] == expected[e]; });
            if (exact == candidates.end()) {
                unpaired.push_back(e);
                continue;
            }
            partner[e] = *exact;
            candidates.erase(exact);
        }
        // Both lists have the same length here, since the counts were equal and each exact match
        // removed one from either side.
        for (std::size_t k = 0; k < unpaired.size(); ++k)
            partner[unpaired[k]] = candidates[k];
    }
    // Each expected name has its partner by now, so a different total means a listed file nobody
    // expected.
    if (nothingElse && listed.size() != expected.size())
        return std::nullopt;
    return partner;
}

std::vector<std::string> regularFiles(const fs::path& dir)
{
    return platform::findEntries(dir, "*.*", platform::EntryKind::File);
}

bool sameBytes(const fs::path& a, const fs::path& b)
{
    const ReadFd fa(a);
    const ReadFd fb(b);
    off_t sizeA = 0;
    off_t sizeB = 0;
    // Unequal sizes settle the answer before any content is read.
    if (!isRegular(fa.get(), sizeA) || !isRegular(fb.get(), sizeB) || sizeA != sizeB)
        return false;
    std::array<char, 65536> bufA{};
    std::array<char, 65536> bufB{};
    for (;;) {
        const ssize_t na = readFully(fa.get(), bufA.data(), bufA.size());
        const ssize_t nb = readFully(fb.get(), bufB.data(), bufB.size());
        // Also catches a read error on the second file, where nb is -1, and a file whose length
        // changed during the comparison.
        if (na < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (!std::equal(bufA.begin(), bufA.begin() + na, bufB.begin()))
            return false;
    }
}

// With nothing expected the answer is true, unless nothingElse is set and the folder lists a file.
bool holdsFiles(const fs::path& dir, std::span<const ExpectedFile> expected, bool nothingElse)
{
    const std::vector<std::string> listed = regularFiles(dir);
    std::vector<std::string> names;
    names.reserve(expected.size());
    // The names keep the order of expected, so that partner i belongs to expected[i].
    for (const ExpectedFile& file : expected)
        names.push_back(file.name);
    const auto partners = matchNames(listed, names, nothingElse);
    if (!partners)
        return false;
    // Opens the listed spelling, because the expected one may not exist on a file system that
    // minds case.
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!sameBytes(expected[i].content, dir / listed[(*partners)[i]]))
            return false;
    return true;
}

// Members are initialised in the order of their declaration, so path_ has to be declared before
// lock_, which is acquired on it.
ScratchFolder::ScratchFolder(fs::path path)
    : path_(std::move(path)), lock_(platform::DirectoryLock::acquire(path_))
{
}

ScratchFolder::~ScratchFolder()
{
    // Members are destroyed only after this body, so without the reset the lock would still be
    // held while its folder is removed.
    lock_.reset();
    platform::removeTree(path_);
}

std::unique_ptr<ScratchFolder> ScratchFolder::make(const fs::path& parent,
                                                   std::string_view nameTemplate)
{
    const auto path = platform::makeTempDirectory(parent, nameTemplate);
    if (!path)
        return nullptr;
    return std::unique_ptr<ScratchFolder>(new ScratchFolder(*path));
}

namespace {

// The archiver's words name the copy by its path; the user knows the packet.
std::string replacedEverywhere(std::string text, const std::string& from, const std::string& to)
{
    // An empty text is found at every position, so the loop below would never end.
    if (from.empty())
        return text;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// The assignment to scratch deletes a folder it held before. After a failed extraction scratch
// still holds the new folder, until the caller drops it. An empty shownAs means that messages name
// the archive itself.
Unpacked unpackToScratch(std::string_view openTemplate, const fs::path& archive,
                         const fs::path& parent, std::string_view nameTemplate,
                         platform::Prompter& prompter, platform::Yield& yield,
                         std::unique_ptr<ScratchFolder>& scratch, const fs::path& shownAs)
{
    scratch = ScratchFolder::make(parent, nameTemplate);
    if (!scratch)
        return Unpacked::Failed;
    const packets::ExtractOutcome outcome = packets::extractChecked(
        openTemplate, archive, scratch->path(), packets::unpackLimit(0, scratch->path()), prompter,
        yield);
    if (outcome.run == packets::ArchiverRun::Failed) {
        packets::ExtractOutcome told = outcome;
        // The full path goes before the bare name. For /tmp/c.zip shown as P, the other order
        // would leave "/tmp/P" in the text.
        if (!shownAs.empty())
            told.archiverSaid = replacedEverywhere(
                replacedEverywhere(told.archiverSaid, archive.string(), shownAs.string()),
                archive.filename().string(), shownAs.string());
        const std::string why =
            packets::failureText(told, shownAs.empty() ? archive : shownAs, scratch->path());
        if (!why.empty())
            prompter.tell(why + "." + packets::archiverReport(told), platform::Icon::Stop);
    }
    switch (outcome.run) {
    case packets::ArchiverRun::Ran:
        return Unpacked::Yes;
    // These two cases get no message from this function; the caller learns of them through Told.
    case packets::ArchiverRun::NotFound:
    case packets::ArchiverRun::NotStarted:
        return Unpacked::Told;
    default:
        return Unpacked::Failed;
    }
}

} // namespace tarvelo::bluewave::readback
