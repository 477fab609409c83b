// The read-back check of a packet this program wrote: what the open
// template gave back (names and contents an archiver chose) against the
// files that went in. The input is the names that went in (one a line), the
// names that came out, then the contents of each, in that order. A check
// that passes must mean every file came back once, byte for byte.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bluewave/packet_readback.h"
#include "fuzz_support.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvelo::bluewave::readback;

std::string folded(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Plain, distinct names only: the file system would merge the rest.
std::vector<std::string> namesOf(std::string_view lines)
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    std::size_t at = 0;
    while (at <= lines.size() && names.size() < 16) {
        const std::size_t end = std::min(lines.find('\n', at), lines.size());
        std::string name(lines.substr(at, end - at));
        if (!name.empty() && name.find('\0') == std::string::npos &&
            tarvelo::platform::isPlainFileName(name) && seen.insert(name).second)
            names.push_back(std::move(name));
        at = end + 1;
    }
    return names;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "reply_readback: %s\n", what);
    std::abort();
}

void checkPairing(const std::vector<std::string>& listed, const std::vector<std::string>& expected,
                  bool nothingElse)
{
    const auto partners = matchNames(listed, expected, nothingElse);
    if (!partners)
        return;
    if (partners->size() != expected.size())
        fail("a partner list of the wrong length");
    std::set<std::size_t> used;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::size_t p = (*partners)[i];
        if (p >= listed.size() || !used.insert(p).second)
            fail("a partner out of range or taken twice");
        if (folded(listed[p]) != folded(expected[i]))
            fail("a partner of another name");
    }
    if (nothingElse && used.size() != listed.size())
        fail("a name nobody expects let through");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parts = tarvelo::fuzz::splitParts(tarvelo::fuzz::asText(data, size), 40);
    const std::vector<std::string> expected = namesOf(parts.size() > 0 ? parts[0] : "");
    const std::vector<std::string> listed = namesOf(parts.size() > 1 ? parts[1] : "");
    checkPairing(listed, expected, true);
    checkPairing(listed, expected, false);

    const fs::path in = tarvelo::fuzz::freshDir("in");
    const fs::path out = tarvelo::fuzz::freshDir("out");
    std::size_t next = 2;
    const auto content = [&] { return next < parts.size() ? parts[next++] : std::string_view(); };
    std::vector<ExpectedFile> files;
    for (const std::string& name : expected) {
        tarvelo::fuzz::writeFile(in / name, content());
        files.push_back({name, in / name});
    }
    for (const std::string& name : listed)
        tarvelo::fuzz::writeFile(out / name, content());

    for (const bool nothingElse : {true, false}) {
        if (!holdsFiles(out, files, nothingElse))
            continue;
        // Whatever the pairing, every file that went in came out with its bytes.
        for (const ExpectedFile& file : files) {
            bool found = false;
            for (const std::string& name : regularFiles(out))
                found = found || (folded(name) == folded(file.name) && sameBytes(file.content, out / name));
            if (!found)
                fail("a file that did not come back passed");
        }
        if (nothingElse && regularFiles(out).size() != files.size())
            fail("an extra file passed");
    }
    return 0;
}
