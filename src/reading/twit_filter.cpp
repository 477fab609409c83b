/*
 * Decides whether a message is passed over by comparing its to, from and subject fields with three
 * lists of lines. The constructor reads the lists from the files named in the settings, and
 * isFiltered then works from memory alone. One match in one list is enough.
 */
#include "reading/twit_filter.h"

#include <algorithm>
#include <filesystem>

#include "bluewave/doc_files.h"
#include "platform/cp437.h"
#include "reading/cp437_case.h"
#include "settings/keys.h"

namespace tarvelo::reading {

namespace docfile = bluewave::docfile;

namespace {

// The whole field must match: an entry "Sale" does not hide the subject "Sale today".
bool listed(const std::vector<std::string>& entries, std::string_view field)
{
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& e) { return equalNoCase(e, field); });
}

} // namespace

TwitFilter::TwitFilter(const settings::Store& store)
    : to_(readEntries(store.get(settings::key::ToFilter))),
      from_(readEntries(store.get(settings::key::FromFilter))),
      subject_(readEntries(store.get(settings::key::SubjectFilter)))
{
}

std::vector<std::string> TwitFilter::readEntries(const std::string& path)
{
    std::vector<std::string> entries;
    if (path.empty())
        return entries;
    const docfile::Fd fd = docfile::openRead(std::filesystem::path(path));
    if (!fd.valid())
        return entries;
    const std::string raw = docfile::readAt(fd, 0, static_cast<std::size_t>(docfile::sizeOf(fd)));
    // Converted in one piece before splitting, since the choice between UTF-8 and CP437 is made
    // for the whole file.
    const std::string text = platform::userTextToCp437(raw);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line end still counts; start then moves past the size and ends the
        // loop.
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            entries.emplace_back(line);
        start = end + 1;
    }
    return entries;
}

bool TwitFilter::isFiltered(const bluewave::FtiRecord& record) const
{
    return (!to_.empty() && listed(to_, record.to())) ||
           (!from_.empty() && listed(from_, record.from())) ||
           (!subject_.empty() && listed(subject_, record.subject()));
}

// Reads all three files on each call; to test many records, build one TwitFilter and keep it.
bool isFiltered(const settings::Store& store, const bluewave::FtiRecord& record)
{
    return TwitFilter(store).isFiltered(record);
}

} // namespace tarvelo::reading
