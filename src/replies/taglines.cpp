/*
 * Reads users' tagline and pick-list files, prepares taglines for a reply, appends lines to such
 * files and finds taglines in message text. File bytes become CP437 pieces, comments and empty
 * pieces are dropped, and buildTagList then expands, cuts and sorts what is left for one addressee
 * and packet kind. Nothing is kept between calls: the time, the random number and the rest of a
 * search all come from the caller.
 */
#include "replies/taglines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/cp437.h"
#include "settings/keys.h"
#include "settings/settings.h"
#include "upload/file_io.h"

namespace tarvelo::replies {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    return true;
}

// Bytes are compared as unsigned, so accented CP437 letters sort after ASCII instead of before it.
// When one text begins the other, the shorter comes first.
bool lessNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(lower(a[i]));
        const auto cb = static_cast<unsigned char>(lower(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

// The clamp keeps a month outside 0 to 11 from indexing past the table.
std::string_view monthName(const std::tm& now)
{
    return kMonths[static_cast<std::size_t>(std::clamp(now.tm_mon, 0, 11))];
}

// Years after 1999 would read "126"; the date shows two digits.
std::string twoDigitYear(const std::tm& now)
{
    char buffer[8];
    // The second modulo keeps years before 1900 in range: 126 gives 26, and -1 gives 99.
    std::snprintf(buffer, sizeof buffer, "%02d", ((now.tm_year % 100) + 100) % 100);
    return buffer;
}

void replaceFirst(std::string& text, std::string_view macro, std::string_view value)
{
    const std::size_t at = text.find(macro);
    if (at != std::string::npos)
        text.replace(at, macro.size(), value);
}

// @LN@: the whole name when it has no blank.
std::string lastName(std::string_view name)
{
    const std::size_t blank = name.find(' ');
    return std::string(blank == std::string_view::npos ? name : name.substr(blank + 1));
}

// @FN@: nothing when the name has no blank or starts with one.
std::string firstName(std::string_view name)
{
    const std::size_t blank = name.find(' ');
    if (blank == std::string_view::npos || blank == 0)
        return {};
    return std::string(name.substr(0, blank));
}

bool isTaglineComment(std::string_view line)
{
    return line.empty() || line[0] == ';' || startsWithNoCase(line, "[COMMENT]") ||
           startsWithNoCase(line, "[HANCOCK]");
}

} // namespace

std::size_t taglineWidth(PacketKind kind)
{
    return kind == PacketKind::Qwk ? kQwkTaglineWidth : kBlueWaveTaglineWidth;
}

std::vector<std::string> readListPieces(std::string_view fileBytes)
{
    std::string text = platform::userTextToCp437(fileBytes);
    std::string lf;
    lf.reserve(text.size());
    // Only a CR directly before LF is dropped; a lone CR stays and later cuts its piece.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lf += text[i];
    }

    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < lf.size()) {
        std::size_t end = at;
        // The LF is taken only while the piece has room. A line of exactly 79 characters therefore
        // leaves its LF behind, which becomes an empty piece of its own; both parsers drop it. A
        // line of 100 characters gives pieces of 79 and 21.
        while (end < lf.size() && end - at < kListPieceWidth && lf[end] != '\n')
            ++end;
        if (end < lf.size() && lf[end] == '\n' && end - at < kListPieceWidth)
            ++end;
        std::string_view piece = std::string_view(lf).substr(at, end - at);
        // Text after a lone CR is lost up to the end of this piece, because at moves on to end and
        // not to the cut.
        piece = piece.substr(0, piece.find_first_of("\r\n"));
        pieces.emplace_back(piece);
        at = end;
    }
    return pieces;
}

std::vector<std::string> parseTaglines(std::string_view fileBytes)
{
    std::vector<std::string> taglines = readListPieces(fileBytes);
    std::erase_if(taglines, [](const std::string& line) { return isTaglineComment(line); });
    return taglines;
}

std::vector<std::string> parsePickList(std::string_view fileBytes)
{
    std::vector<std::string> entries = readListPieces(fileBytes);
    std::erase_if(entries, [](const std::string& line) { return line.empty(); });
    return entries;
}

std::string taglineDate(const std::tm& now)
{
    return std::to_string(now.tm_mday) + " " + std::string(monthName(now)) + " " +
           twoDigitYear(now);
}

std::string expandTaglineMacros(std::string_view line, std::string_view toName, const std::tm& now)
{
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);

    std::string out(line);
    // Each replacement works on the result of the ones before it. A macro that occurs twice keeps
    // its second occurrence as typed.
    replaceFirst(out, "@N@", toName);
    replaceFirst(out, "@LN@", lastName(toName));
    replaceFirst(out, "@FN@", firstName(toName));
    replaceFirst(out, "@D@", taglineDate(now));
    replaceFirst(out, "@DD@", std::to_string(now.tm_mday));
    replaceFirst(out, "@DM@", monthName(now));
    replaceFirst(out, "@DY@", twoDigitYear(now));
    replaceFirst(out, "@T@", time);
    return out;
}

std::vector<std::string> buildTagList(const std::vector<std::string>& taglines,
                                      std::string_view toName, PacketKind kind,
                                      const std::tm& now)
{
    const std::size_t width = taglineWidth(kind);
    std::vector<std::string> list;
    list.reserve(taglines.size());
    for (const std::string& line : taglines)
        list.push_back(expandTaglineMacros(line, toName, now).substr(0, width));
    // Stable, so taglines that differ only in case keep their file order.
    std::stable_sort(list.begin(), list.end(), lessNoCase);
    return list;
}

std::size_t randomTagIndex(std::size_t count, int r)
{
    if (count == 0)
        return 0;
    const auto draw = static_cast<std::uint64_t>(std::clamp(r, 0, kRandomMax));
    // With 10 taglines, a draw of 16383 gives 163830 / 32767 = 4. The top draw of 32767 gives 10,
    // one past the end, which the min brings back to 9. The product is 64-bit so that a large
    // count does not overflow.
    const std::uint64_t index = static_cast<std::uint64_t>(count) * draw / kRandomMax;
    return static_cast<std::size_t>(std::min<std::uint64_t>(index, count - 1));
}

std::filesystem::path taglineFile(const settings::Store& store)
{
    return store.get(settings::key::TagLineFile);
}

std::filesystem::path tagLineDialogFile(const settings::Store& store)
{
    const auto& k = settings::key::TagLineFile;
    return store.readString(k.section, k.key, settings::key::kTagLinesFallback);
}

std::optional<std::string> readUserFile(const std::filesystem::path& file)
{
    if (file.empty())
        return std::nullopt;
    return upload::io::readAll(file);
}

bool appendToUserFile(const std::filesystem::path& file, std::string_view line)
{
    if (file.empty())
        return false;
    const auto existing = readUserFile(file);
    // Plain ASCII is valid UTF-8 too, so a file without accented letters gets UTF-8 from here on.
    // A file that could not be read is treated like a new one.
    const bool utf8 = !existing || existing->empty() || platform::isValidUtf8(*existing);
    const std::string bytes = (utf8 ? platform::cp437ToUtf8(line) : std::string(line)) + "\r\n";

    // O_APPEND puts each write at the file's current end, even if the file grew after it was read
    // above.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::string_view left = bytes;
    bool ok = true;
    // A write may take only part of the bytes, so the loop goes on with what is left. An
    // interrupted call is repeated; another error, or no progress, ends the loop as a failure.
    while (ok && !left.empty()) {
        const ssize_t n = ::write(fd, left.data(), left.size());
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            left.remove_prefix(static_cast<std::size_t>(n));
    }
    // close comes first in the expression so that the descriptor is released even after a failed
    // write. An error it reports also counts as failure.
    return ::close(fd) == 0 && ok;
}

// Takes the first marker kind that occurs and offers the text after it. For CR LF "... Hello
// there" CR LF the candidate is "Hello there" and rest is the final CR LF. Without a marker, rest
// is the whole text again.
TaglineSearch searchTagline(std::string_view text)
{
    struct Marker {
        std::string_view text;
        std::size_t skip; // where the candidate starts, from the marker's start
    };
    // Tried in this order, not by position: a "..." tagline wins over an
    // origin line that comes before it.
    static constexpr std::array<Marker, 5> kMarkers = {{
        {"\r\n...", 5},
        {"\r\n \xFE ", 5},
        {"\r\n * ", 5},
        {"\r\n---\r\n", 7},
        {"\r\n---", 5},
    }};
    constexpr std::size_t kShortest = 5;

    TaglineSearch result{std::nullopt, std::string(text)};
    if (text.size() <= kShortest)
        return result;
    std::size_t at = std::string_view::npos;
    std::size_t skip = 0;
    for (const Marker& marker : kMarkers) {
        at = text.find(marker.text);
        if (at != std::string_view::npos) {
            skip = marker.skip;
            break;
        }
    }
    if (at == std::string_view::npos)
        return result;

    const std::string_view rest = text.substr(std::min(text.size(), at + skip));
    // Set before the length test, so a line that is too short is still passed by the next Search.
    result.rest = std::string(rest);
    const std::size_t lineEnd = rest.find("\r\n");
    std::string_view candidate = rest.substr(0, lineEnd);
    if (candidate.size() < kShortest)
        return result;
    // On a line such as "Name 1.0 \xFE Some text" only the part after the box is the tagline.
    // Skipping 2 of the 3 characters leaves the blank, which the next step removes.
    const std::size_t box = candidate.find(" \xFE ");
    if (box != std::string_view::npos)
        candidate = candidate.substr(box + 2);
    if (!candidate.empty() && candidate[0] == ' ')
        candidate.remove_prefix(1);
    result.candidate = std::string(candidate);
    // rest keeps the CR LF that ends this line: every marker begins with CR LF, so without it a
    // marker on the next line would be missed.
    result.rest = lineEnd == std::string_view::npos ? std::string() : std::string(rest.substr(lineEnd));
    return result;
}

} // namespace tarvelo::replies
