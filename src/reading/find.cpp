#include "reading/find.h"

#include <algorithm>

#include "bluewave/doc_files.h"
#include "bluewave/tarvelo_doc.h"
#include "platform/files.h"
#include "reading/cp437_case.h"
#include "reading/list_index.h"
#include "settings/keys.h"

namespace tarvelo::reading {

namespace docfile = bluewave::docfile;
using bluewave::FtiRecord;

namespace {

constexpr std::size_t kTextChunk = 64 * 1024;

bool fieldContains(const std::string& field, std::string_view upperPhrase)
{
    return cp437UpperString(field).find(upperPhrase) != std::string::npos;
}

// The whole text, read in pieces that overlap by the phrase's length so
// that a match across two pieces is seen.
bool textContains(const docfile::Fd& text, std::uint64_t offset, std::uint64_t length,
                  std::string_view upperPhrase)
{
    if (!text.valid())
        return false;
    if (upperPhrase.empty())
        return true;
    const std::uint64_t size = docfile::sizeOf(text);
    if (offset >= size)
        return false;
    const std::uint64_t end = offset + std::min(length, size - offset);
    const std::size_t overlap = upperPhrase.size() - 1;
    const std::size_t chunk = std::max(kTextChunk, upperPhrase.size() * 2);
    for (std::uint64_t at = offset; at < end;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, end - at));
        const std::string piece = cp437UpperString(docfile::readAt(text, at, n));
        if (piece.find(upperPhrase) != std::string::npos)
            return true;
        if (piece.size() < n || at + n >= end)
            break;
        at += n - overlap;
    }
    return false;
}

std::vector<std::uint32_t> candidateOffsets(const bluewave::CTarveloDoc& doc)
{
    const ListEntries list = ListEntries::of(doc);
    const bool ownList = hasOwnList(doc);
    const std::uint32_t start = doc.position().area.ftiOffset();
    std::vector<std::uint32_t> offsets;
    offsets.reserve(static_cast<std::size_t>(std::max(list.length(), 0)));
    for (std::int32_t i = 0; i < list.length(); ++i)
        offsets.push_back(ownList ? list.offset(i)
                                  : static_cast<std::uint32_t>(start + std::uint64_t(i) * FtiRecord::kSize));
    return offsets;
}

docfile::Fd openText(const bluewave::CTarveloDoc& doc)
{
    if (doc.packetKind() == bluewave::PacketKind::BlueWave)
        return docfile::openRead(doc.packetFile(".DAT"));
    const auto messages = platform::findNoCase(doc.packetDirectory(), bluewave::kQwkMessagesName);
    return messages ? docfile::openRead(*messages) : docfile::Fd{};
}

} // namespace

std::vector<std::string> findHistory(const settings::Store& store)
{
    std::vector<std::string> history;
    for (int n = 1; n <= settings::key::kSearchHistorySize; ++n) {
        std::string text = store.readString(settings::section::Search, settings::searchLastKey(n));
        if (!text.empty())
            history.push_back(std::move(text));
    }
    return history;
}

int findAttributes(const settings::Store& store)
{
    return store.get(settings::key::SearchAttributes);
}

void rememberFind(settings::Store& store, const std::string& phrase, int attributes)
{
    const auto& section = settings::section::Search;
    constexpr int kSize = settings::key::kSearchHistorySize;
    bool known = false;
    for (int n = 1; n <= kSize && !known; ++n)
        known = store.readString(section, settings::searchLastKey(n)) == phrase;
    if (!phrase.empty() && !known) {
        for (int n = kSize; n >= 2; --n)
            store.writeString(section, settings::searchLastKey(n),
                              store.readString(section, settings::searchLastKey(n - 1)));
        store.writeString(section, settings::searchLastKey(1), phrase);
    }
    store.set(settings::key::SearchAttributes, attributes);
}

std::vector<std::uint32_t> findMatches(const bluewave::CTarveloDoc& doc,
                                       std::string_view phraseCp437, int attributes)
{
    std::vector<std::uint32_t> matches;
    if ((attributes & (find_in::kFrom | find_in::kTo | find_in::kSubject | find_in::kText)) == 0 ||
        doc.position().repliesList)
        return matches;
    const docfile::Fd fti = docfile::openRead(doc.packetFile(".FTI"));
    if (!fti.valid())
        return matches;
    const docfile::Fd text = (attributes & find_in::kText) ? openText(doc) : docfile::Fd{};
    const bool blueWave = doc.packetKind() == bluewave::PacketKind::BlueWave;
    const std::string phrase = cp437UpperString(phraseCp437);

    for (const std::uint32_t offset : candidateOffsets(doc)) {
        const std::string bytes = docfile::readAt(fti, offset, FtiRecord::kSize);
        if (bytes.size() < FtiRecord::kSize)
            continue;
        const auto record = FtiRecord::fromBytes(docfile::bytesOf(bytes));
        bool hit = ((attributes & find_in::kTo) && fieldContains(record.to(), phrase)) ||
                   ((attributes & find_in::kFrom) && fieldContains(record.from(), phrase)) ||
                   ((attributes & find_in::kSubject) && fieldContains(record.subject(), phrase));
        if (!hit && (attributes & find_in::kText)) {
            // A Blue Wave text starts after one leading byte that is not part of it.
            const std::uint64_t length = record.textLength();
            hit = blueWave ? textContains(text, std::uint64_t{record.textOffset()} + 1,
                                          length > 0 ? length - 1 : 0, phrase)
                           : textContains(text, record.textOffset(), length, phrase);
        }
        if (hit)
            matches.push_back(offset);
    }
    return matches;
}

} // namespace tarvelo::reading
