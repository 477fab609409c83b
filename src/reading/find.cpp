#include "reading/find.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bluewave/doc_files.h"
#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "platform/files.h"
#include "reading/cp437_case.h"
#include "reading/list_index.h"
#include "settings/keys.h"

namespace tarvelo::reading {

namespace docfile = bluewave::docfile;
using bluewave::FtiRecord;

namespace {

// Texts are read through one large buffer: an area's texts lie one after
// the other, so most messages need no system call of their own.
constexpr std::size_t kWindow = 1024 * 1024;
// A jump elsewhere (a Marked or Personal list in its own order) reads less.
constexpr std::size_t kJumpRead = 64 * 1024;

// Read-only window over a file whose size is taken once. Mapped where it
// can be, the bytes are looked at in place, without a copy into a buffer.
class WindowedFile {
public:
    explicit WindowedFile(docfile::Fd fd)
        : fd_(std::move(fd)), map_(docfile::mapRead(fd_)),
          size_(map_.valid() ? map_.bytes().size() : docfile::sizeOf(fd_))
    {
    }

    bool valid() const { return fd_.valid(); }
    std::uint64_t size() const { return size_; }

    // Up to n bytes at offset (fewer at the end of the file); valid until
    // the next call.
    std::string_view view(std::uint64_t offset, std::size_t n)
    {
        if (offset >= size_ || n == 0)
            return {};
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        if (map_.valid())
            return map_.bytes().substr(static_cast<std::size_t>(offset), n);
        const std::uint64_t end = start_ + buffer_.size();
        if (offset < start_ || offset + n > end) {
            const bool onwards = buffer_.empty() || (offset >= start_ && offset <= end + kWindow);
            docfile::readAtInto(fd_, offset, std::max(n, onwards ? kWindow : kJumpRead), buffer_);
            start_ = offset;
        }
        const std::size_t at = static_cast<std::size_t>(offset - start_);
        return std::string_view(buffer_).substr(at, n);
    }

private:
    docfile::Fd fd_;
    docfile::Mapping map_;
    std::uint64_t size_ = 0;
    std::uint64_t start_ = 0;
    std::string buffer_;
};

// The phrase folded once. A text is not folded: the bytes that fold to the
// phrase's first letter (one or two of them, as a rule) are found with
// memchr and only there is the rest compared, folding as it goes.
class Matcher {
public:
    explicit Matcher(std::string_view phraseCp437) : phrase_(cp437UpperString(phraseCp437))
    {
        for (int b = 0; b < 256; ++b)
            fold_[static_cast<std::size_t>(b)] = static_cast<char>(cp437Upper(static_cast<unsigned char>(b)));
        if (!phrase_.empty())
            for (int b = 0; b < 256; ++b)
                if (fold_[static_cast<std::size_t>(b)] == phrase_[0])
                    firsts_.push_back(static_cast<char>(b));
    }

    const std::string& phrase() const { return phrase_; }

    bool contains(std::string_view text)
    {
        if (phrase_.empty())
            return true;
        if (text.size() < phrase_.size())
            return false;
        if (firsts_.empty() || firsts_.size() > 2) {
            cp437UpperInto(text, folded_);
            return std::string_view(folded_).find(phrase_) != std::string_view::npos;
        }
        const std::size_t candidates = text.size() - phrase_.size() + 1;
        // the next place of each first byte at or after `from`; npos: none left
        std::array<std::size_t, 2> next{0, 0};
        std::array<bool, 2> known{false, false};
        for (std::size_t from = 0; from < candidates;) {
            std::size_t at = std::string_view::npos;
            for (std::size_t k = 0; k < firsts_.size(); ++k) {
                if (!known[k] || (next[k] != std::string_view::npos && next[k] < from)) {
                    const void* hit = std::memchr(text.data() + from, firsts_[k], candidates - from);
                    next[k] = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
                                  : std::string_view::npos;
                    known[k] = true;
                }
                at = std::min(at, next[k]);
            }
            if (at == std::string_view::npos)
                return false;
            if (restMatches(text.data() + at))
                return true;
            from = at + 1;
        }
        return false;
    }

private:
    bool restMatches(const char* at) const
    {
        for (std::size_t i = 1; i < phrase_.size(); ++i)
            if (fold_[static_cast<unsigned char>(at[i])] != phrase_[i])
                return false;
        return true;
    }

    std::string phrase_;
    std::array<char, 256> fold_{};
    std::vector<char> firsts_;
    std::string folded_;
};

std::uint32_t u32At(std::string_view record, std::size_t offset)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(record[offset + i])) << (8 * i);
    return v;
}

// A text field of a record's bytes up to its zero byte, as the record's
// own accessors read it, without a copy.
std::string_view textField(std::string_view record, std::size_t offset, std::size_t width)
{
    const std::string_view field = record.substr(offset, width);
    return field.substr(0, field.find('\0'));
}

// The whole text, looked at in pieces that overlap by the phrase's length
// so that a match across two pieces is seen.
bool textContains(WindowedFile& text, std::uint64_t offset, std::uint64_t length, Matcher& matcher)
{
    if (!text.valid())
        return false;
    const std::size_t phraseSize = matcher.phrase().size();
    if (phraseSize == 0)
        return true;
    const std::uint64_t size = text.size();
    if (offset >= size)
        return false;
    const std::uint64_t end = offset + std::min(length, size - offset);
    const std::size_t chunk = std::max(kWindow / 2, phraseSize * 2);
    for (std::uint64_t at = offset; at < end;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, end - at));
        const std::string_view piece = text.view(at, n);
        if (matcher.contains(piece))
            return true;
        if (piece.size() < n || at + n >= end)
            break;
        at += n - (phraseSize - 1);
    }
    return false;
}

std::vector<std::uint32_t> everyAreaOffsets(const bluewave::CTarveloDoc& doc)
{
    std::vector<std::uint32_t> offsets;
    for (const bluewave::MixRecord& area : bluewave::readMix(doc.packetFile(".MIX"))) {
        for (std::uint32_t i = 0; i < area.total(); ++i)
            offsets.push_back(static_cast<std::uint32_t>(area.ftiOffset() +
                                                         std::uint64_t(i) * FtiRecord::kSize));
    }
    return offsets;
}

std::vector<std::uint32_t> candidateOffsets(const bluewave::CTarveloDoc& doc, int attributes)
{
    if (attributes & find_in::kAllAreas)
        return everyAreaOffsets(doc);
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
    const bool allAreas = (attributes & find_in::kAllAreas) != 0;
    if ((attributes & (find_in::kFrom | find_in::kTo | find_in::kSubject | find_in::kText)) == 0 ||
        (doc.position().repliesList && !allAreas))
        return matches;
    WindowedFile fti(docfile::openRead(doc.packetFile(".FTI")));
    if (!fti.valid())
        return matches;
    WindowedFile text((attributes & find_in::kText) ? openText(doc) : docfile::Fd{});
    const bool blueWave = doc.packetKind() == bluewave::PacketKind::BlueWave;
    Matcher matcher(phraseCp437);

    for (const std::uint32_t offset : candidateOffsets(doc, attributes)) {
        const std::string_view bytes = fti.view(offset, FtiRecord::kSize);
        if (bytes.size() < FtiRecord::kSize)
            continue;
        bool hit = ((attributes & find_in::kTo) &&
                    matcher.contains(textField(bytes, FtiRecord::kTo, FtiRecord::kToWidth))) ||
                   ((attributes & find_in::kFrom) &&
                    matcher.contains(textField(bytes, FtiRecord::kFrom, FtiRecord::kFromWidth))) ||
                   ((attributes & find_in::kSubject) &&
                    matcher.contains(textField(bytes, FtiRecord::kSubject, FtiRecord::kSubjectWidth)));
        if (!hit && (attributes & find_in::kText)) {
            // A Blue Wave text starts after one leading byte that is not part of it.
            const std::uint64_t length = u32At(bytes, FtiRecord::kTextLength);
            const std::uint64_t textOffset = u32At(bytes, FtiRecord::kTextOffset);
            hit = blueWave ? textContains(text, textOffset + 1, length > 0 ? length - 1 : 0, matcher)
                           : textContains(text, textOffset, length, matcher);
        }
        if (hit)
            matches.push_back(offset);
    }
    return matches;
}

} // namespace tarvelo::reading
