/*
 * Turns a Packet into files in a directory or into a zip, and holds the date, name and text
 * helpers that this needs. Both public writers first check the areas, then wrap the packet in a
 * source that groups its messages by area, then let the Blue Wave or QWK writer pull messages from
 * that source and add the extra files. For a zip this happens in a temporary directory, and the
 * returned list of names decides which files are packed and in which order. Errors are reported by
 * exceptions, and the temporary directory goes away on that path too.
 */
#include "forge_internal.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace tarvelo::forge {
namespace detail {

std::string caseName(std::string_view name, NameCase names)
{
    std::string out(name);
    for (char& c : out) {
        // toupper and tolower are undefined for negative values, which a plain char above 0x7F can
        // have.
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(names == NameCase::Upper ? std::toupper(u) : std::tolower(u));
    }
    return out;
}

// Replaces each '\n' by the chosen line end and copies every other byte, a '\r' included. With
// CrLf, "a\nb" becomes "a\r\nb"; Raw returns the text untouched.
std::string withLineEnds(std::string_view text, LineEnd lineEnd, std::string_view native)
{
    std::string_view end;
    switch (lineEnd) {
    case LineEnd::Raw: return std::string(text);
    case LineEnd::Native: end = native; break;
    case LineEnd::CrLf: end = "\r\n"; break;
    case LineEnd::Lf: end = "\n"; break;
    case LineEnd::Cr: end = "\r"; break;
    }
    std::string out;
    // Only a guess at the growth, enough for two-byte ends when lines average 16 bytes or more;
    // the string still grows if there are more.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

// Texts of different lengths are never equal. Case is folded byte by byte.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

// The whole field has to match the login name or the alias, ignoring case; a name that merely
// contains one of them does not count.
bool isPersonal(const Packet& head, std::string_view to)
{
    // An empty alias would make every message without a recipient personal.
    return (!head.login.empty() && equalsNoCase(to, head.login))
        || (!head.alias.empty() && equalsNoCase(to, head.alias));
}

// Has to run before PacketSource is built, because that maps each area number to one position and
// would silently keep the first of two equal ones.
void checkAreas(const Packet& head)
{
    std::set<std::string> seen;
    for (const Area& area : head.areas) {
        if (area.number.empty())
            throw std::runtime_error("an area without a number");
        if (!seen.insert(area.number).second)
            throw std::runtime_error("area " + area.number + " given twice");
        if (head.kind == Kind::Qwk) {
            const bool digits = std::ranges::all_of(area.number, [](char c) { return c >= '0' && c <= '9'; });
            // The order matters: stoul sees only one to five digits, so it can neither fail nor
            // overflow. Five digits can still be too many, as 65536 is, hence the last test.
            if (!digits || area.number.size() > 5 || std::stoul(area.number) > 0xFFFF)
                throw std::runtime_error("QWK area number " + area.number + " is not a conference number");
        }
    }
}

namespace {

// Howard Hinnant's civil-date algorithms: exact for any Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end of a year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year, from 0. For m = 3 the unsigned sum gives 0, so 17 March is
    // day 16.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 moves day 0 to 1 January 1970. For
    // 2024-03-17: era 5, yoe 24, doe 8782, so 730485 + 8782 - 719468 = 19799.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

std::int64_t toEpoch(const DateTime& date)
{
    const std::int64_t days = daysFromCivil(date.year, static_cast<unsigned>(date.month),
                                            static_cast<unsigned>(date.day));
    return days * 86400 + date.hour * 3600 + date.minute * 60 + date.second;
}

DateTime fromEpoch(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds towards zero, so a time before 1970 leaves a negative rest. For -1 this
    // gives day -1 and 86399 seconds, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days passed so far within the era, so that dividing by 365 gives the year
    // 0 to 399 even on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0, so 10 and 11 are January and February; these belong to the
    // next calendar year, which is why the year gains one below when m <= 2.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    DateTime out;
    out.year = static_cast<int>(yoe + era * 400 + (m <= 2));
    out.month = static_cast<int>(m);
    out.day = static_cast<int>(d);
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest / 60 % 60);
    out.second = static_cast<int>(rest % 60);
    return out;
}

// Adding 7 keeps the remainder non-negative for days before 1970, and 4 is Thursday. Day 19799
// (2024-03-17) leaves 3, and 3 + 7 + 4 = 14 gives 0, Sunday.
int weekday(const DateTime& date)
{
    const std::int64_t days = daysFromCivil(date.year, static_cast<unsigned>(date.month),
                                            static_cast<unsigned>(date.day));
    // 1 January 1970 was a Thursday
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "forge-XXXXXX").string();
    // mkdtemp creates the directory and replaces the X characters in the buffer itself, so templ
    // holds the real path only after this call.
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    path_ = templ;
}

TempDir::~TempDir()
{
    // The error_code form is used because a destructor must not throw, least of all while another
    // exception is unwinding; a directory that can't be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeWholeFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One test covers everything: a failed open or write leaves the stream in a failed state, and
    // flushing brings out errors of data still buffered.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> writeExtraFiles(const Packet& head, const std::filesystem::path& dir,
                                         NameCase names)
{
    std::vector<std::string> written;
    for (const ExtraFile& file : head.files) {
        const std::string name = caseName(file.name, names);
        // The name is joined to dir below, so one with a slash or a dot name could lead out of
        // that directory or name the directory itself.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            throw std::runtime_error("extra file name '" + file.name + "' is not a plain file name");
        writeWholeFile(dir / name, file.bytes);
        written.push_back(name);
    }
    return written;
}

namespace {

struct ArchiveDeleter {
    // Runs on the error path as well. Its result is dropped, so zipFiles closes the archive
    // explicitly to learn of late errors.
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

[[noreturn]] void archiveFailure(archive* a, const std::filesystem::path& zipPath)
{
    // Must be called while the archive is still alive, as the text belongs to it; it may be null
    // when no error text was set.
    const char* why = archive_error_string(a);
    throw std::runtime_error("cannot write " + zipPath.string() + ": " + (why ? why : "unknown error"));
}

void addZipEntry(archive* a, const std::filesystem::path& file, const std::string& name,
                 std::int64_t mtime, const std::filesystem::path& zipPath)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), name.c_str());
    // Set before the header is written, so that the header can carry the size.
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(std::filesystem::file_size(file)));
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    // Fixed permissions and a time taken from the packet keep the entry independent of the
    // temporary file's own attributes.
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_mtime(entry.get(), static_cast<time_t>(mtime), 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK)
        archiveFailure(a, zipPath);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        // The last read usually comes up short and marks the stream as failed, yet gcount still
        // tells how much arrived. A file of 100000 bytes is written as 65536 and then 34464; an
        // empty one writes nothing.
        if (got > 0 && archive_write_data(a, buffer.data(), static_cast<size_t>(got)) < 0)
            archiveFailure(a, zipPath);
    }
}

} // namespace

void zipFiles(const std::filesystem::path& dir, const std::vector<std::string>& names,
              const std::filesystem::path& zipPath, const DateTime& time)
{
    // Built beside the target and renamed, so a failed run leaves no half packet.
    std::filesystem::path partial = zipPath;
    // Appended to the full name, as in DEMO.SU1.part, so both names are in one directory and the
    // rename never crosses file systems.
    partial += ".part";
    {
        std::unique_ptr<archive, ArchiveDeleter> a(archive_write_new());
        if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK
            || archive_write_zip_set_compression_deflate(a.get()) != ARCHIVE_OK
            || archive_write_open_filename(a.get(), partial.c_str()) != ARCHIVE_OK)
            archiveFailure(a.get(), zipPath);
        for (const std::string& name : names)
            addZipEntry(a.get(), dir / name, name, toEpoch(time), zipPath);
        // Closing writes the zip's central directory, so an error here means an unusable file and
        // must stop the rename.
        if (archive_write_close(a.get()) != ARCHIVE_OK)
            archiveFailure(a.get(), zipPath);
    }
    std::error_code ec;
    std::filesystem::rename(partial, zipPath, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        throw std::runtime_error("cannot write " + zipPath.string());
    }
}

namespace {

// Messages of a Packet grouped by area, reply-at filled in where the packet
// leaves it to forge.
class PacketSource final : public MessageSource {
public:
    // Keeps a reference to the packet, which must outlive this object, and stores only message
    // positions per area.
    explicit PacketSource(const Packet& packet) : packet_(packet), byArea_(packet.areas.size())
    {
        std::map<std::string, std::size_t> areaIndex;
        for (std::size_t i = 0; i < packet.areas.size(); ++i)
            areaIndex.emplace(packet.areas[i].number, i);
        for (std::size_t m = 0; m < packet.messages.size(); ++m) {
            const Message& msg = packet.messages[m];
            const auto found = areaIndex.find(msg.area);
            if (found == areaIndex.end())
                throw std::runtime_error("message " + std::to_string(m + 1) + " is in area '" + msg.area
                                         + "', which the packet does not have");
            byArea_[found->second].push_back(m);
            // try_emplace keeps the first answer in packet order: if messages 5 and 7 both reply
            // to 3, message 3 gets 5. The area is part of the key because message numbers may
            // repeat between areas.
            if (msg.replyTo != 0)
                firstAnswer_.try_emplace({msg.area, msg.replyTo}, msg.number);
        }
    }

    std::size_t count(std::size_t area) const override { return byArea_[area].size(); }

    Message message(std::size_t area, std::size_t index) const override
    {
        // A copy, so filling in replyAt leaves the packet unchanged. A replyAt already set is
        // kept, and a message that nobody answers stays at 0.
        Message msg = packet_.messages[byArea_[area][index]];
        if (msg.replyAt == 0) {
            const auto answer = firstAnswer_.find({msg.area, msg.number});
            if (answer != firstAnswer_.end())
                msg.replyAt = answer->second;
        }
        return msg;
    }

private:
    const Packet& packet_;
    std::vector<std::vector<std::size_t>> byArea_;
    std::map<std::pair<std::string, std::uint32_t>, std::uint32_t> firstAnswer_;
};

} // namespace

std::vector<std::string> writePacketFiles(const Packet& packet, const MessageSource& source,
                                          const std::filesystem::path& dir, NameCase names)
{
    // Comes first because writeExtraFiles, for one, opens files in dir without creating it.
    std::filesystem::create_directories(dir);
    std::vector<std::string> written = packet.kind == Kind::BlueWave
        ? writeBlueWaveFiles(packet, source, dir, names)
        : writeQwkFiles(packet, source, dir, names);
    for (std::string& extra : writeExtraFiles(packet, dir, names))
        written.push_back(std::move(extra));
    return written;
}

} // namespace detail

void writeUnpacked(const Packet& packet, const std::filesystem::path& dir, NameCase names)
{
    // Area errors are found here and in the PacketSource constructor, before the directory is
    // created or any file written.
    detail::checkAreas(packet);
    const detail::PacketSource source(packet);
    detail::writePacketFiles(packet, source, dir, names);
}

void writeZip(const Packet& packet, const std::filesystem::path& zipPath, bool upperCaseNames)
{
    detail::checkAreas(packet);
    const detail::PacketSource source(packet);
    // Lives until the end of the function, so the files are still there for zipFiles and are
    // removed afterwards, even if it throws.
    const detail::TempDir work;
    const auto names = detail::writePacketFiles(packet, source, work.path(),
                                        upperCaseNames ? NameCase::Upper : NameCase::Lower);
    detail::zipFiles(work.path(), names, zipPath, packet.date);
}

std::string defaultPacketName(const Packet& packet, NameCase names)
{
    // Indexed by weekday(), so the order has to start with Sunday.
    static constexpr const char* kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    const std::string name = packet.kind == Kind::Qwk
        ? packet.id + ".QWK"
        : packet.id + "." + kDays[detail::weekday(packet.date)] + "1";
    return detail::caseName(name, names);
}

} // namespace tarvelo::forge
