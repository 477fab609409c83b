/*
 * Implements the record accessors that need more than one fixed offset. InfHeader keeps its file
 * names, keywords, filters and macros as rows of equal-width slots, and textSlot turns an index
 * into the offset and width that the byte reader or writer then works on. The remaining code fills
 * in the record lengths and closes the text fields of an FtiRecord.
 */
#include "bluewave/records.h"

namespace tarvelo::bluewave {

std::string InfHeader::readerFile(std::size_t index) const
{
    // The third name, index 2, starts at byte 1 + 2 * 13 = 27.
    const TextSlot s = textSlot(kReaderFiles, kReaderFileCount, kReaderFileWidth, index);
    return in().text(s.offset, s.width);
}

void InfHeader::setReaderFile(std::size_t index, std::string_view name)
{
    const TextSlot s = textSlot(kReaderFiles, kReaderFileCount, kReaderFileWidth, index);
    out().setText(s.offset, s.width, name);
}

std::vector<std::string> InfHeader::readerFiles() const
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kReaderFileCount; ++i) {
        std::string name = readerFile(i);
        // A gap hides the names behind it, although readerFile still returns them by index.
        if (name.empty())
            break;
        names.push_back(std::move(name));
    }
    return names;
}

std::string InfHeader::keyword(std::size_t index) const
{
    const TextSlot s = textSlot(kKeywords, kKeywordCount, kKeywordWidth, index);
    return in().text(s.offset, s.width);
}

void InfHeader::setKeyword(std::size_t index, std::string_view text)
{
    const TextSlot s = textSlot(kKeywords, kKeywordCount, kKeywordWidth, index);
    out().setText(s.offset, s.width, text);
}

std::string InfHeader::filter(std::size_t index) const
{
    // Filters share the count and width of the keywords, so changing either constant reshapes both
    // tables.
    const TextSlot s = textSlot(kFilters, kKeywordCount, kKeywordWidth, index);
    return in().text(s.offset, s.width);
}

void InfHeader::setFilter(std::size_t index, std::string_view text)
{
    const TextSlot s = textSlot(kFilters, kKeywordCount, kKeywordWidth, index);
    out().setText(s.offset, s.width, text);
}

std::string InfHeader::macro(std::size_t index) const
{
    const TextSlot s = textSlot(kMacros, kMacroCount, kMacroWidth, index);
    return in().text(s.offset, s.width);
}

void InfHeader::setMacro(std::size_t index, std::string_view text)
{
    const TextSlot s = textSlot(kMacros, kMacroCount, kMacroWidth, index);
    out().setText(s.offset, s.width, text);
}

void InfHeader::setStandardLengths()
{
    // The sizes 1230, 80, 14 and 186 all fit the 16-bit fields.
    setHeaderLength(static_cast<std::uint16_t>(InfHeader::kSize));
    setAreaRecordLength(static_cast<std::uint16_t>(InfArea::kSize));
    setMixRecordLength(static_cast<std::uint16_t>(MixRecord::kSize));
    setFtiRecordLength(static_cast<std::uint16_t>(FtiRecord::kSize));
}

void FtiRecord::terminateTexts()
{
    // Each end is one past its field, so bytes 35, 71, 143 and 163 are cleared. A completely
    // filled field loses its last character, and the record's own bytes change.
    for (std::size_t end : {kFrom + kFromWidth, kTo + kToWidth, kSubject + kSubjectWidth,
                            kDate + kDateWidth})
        bytes[end - 1] = 0;
}

} // namespace tarvelo::bluewave
