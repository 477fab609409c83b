#include "bluewave/records.h"

namespace tarvelo::bluewave {

namespace {

// One field of an array of text fields; an index out of range gets width 0,
// which reads "" and writes nothing.
struct Slot {
    std::size_t offset = 0;
    std::size_t width = 0;
};

Slot slot(std::size_t base, std::size_t count, std::size_t width, std::size_t index)
{
    if (index >= count)
        return {};
    return {base + index * width, width};
}

} // namespace

std::string InfHeader::readerFile(std::size_t index) const
{
    const Slot s = slot(kReaderFiles, kReaderFileCount, kReaderFileWidth, index);
    return in().text(s.offset, s.width);
}

void InfHeader::setReaderFile(std::size_t index, std::string_view name)
{
    const Slot s = slot(kReaderFiles, kReaderFileCount, kReaderFileWidth, index);
    out().setText(s.offset, s.width, name);
}

std::vector<std::string> InfHeader::readerFiles() const
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kReaderFileCount; ++i) {
        std::string name = readerFile(i);
        if (name.empty())
            break;
        names.push_back(std::move(name));
    }
    return names;
}

std::string InfHeader::keyword(std::size_t index) const
{
    const Slot s = slot(kKeywords, kKeywordCount, kKeywordWidth, index);
    return in().text(s.offset, s.width);
}

void InfHeader::setKeyword(std::size_t index, std::string_view text)
{
    const Slot s = slot(kKeywords, kKeywordCount, kKeywordWidth, index);
    out().setText(s.offset, s.width, text);
}

std::string InfHeader::filter(std::size_t index) const
{
    const Slot s = slot(kFilters, kKeywordCount, kKeywordWidth, index);
    return in().text(s.offset, s.width);
}

void InfHeader::setFilter(std::size_t index, std::string_view text)
{
    const Slot s = slot(kFilters, kKeywordCount, kKeywordWidth, index);
    out().setText(s.offset, s.width, text);
}

std::string InfHeader::macro(std::size_t index) const
{
    const Slot s = slot(kMacros, kMacroCount, kMacroWidth, index);
    return in().text(s.offset, s.width);
}

void InfHeader::setMacro(std::size_t index, std::string_view text)
{
    const Slot s = slot(kMacros, kMacroCount, kMacroWidth, index);
    out().setText(s.offset, s.width, text);
}

void InfHeader::setStandardLengths()
{
    setHeaderLength(static_cast<std::uint16_t>(InfHeader::kSize));
    setAreaRecordLength(static_cast<std::uint16_t>(InfArea::kSize));
    setMixRecordLength(static_cast<std::uint16_t>(MixRecord::kSize));
    setFtiRecordLength(static_cast<std::uint16_t>(FtiRecord::kSize));
}

void FtiRecord::terminateTexts()
{
    for (std::size_t end : {kFrom + kFromWidth, kTo + kToWidth, kSubject + kSubjectWidth,
                            kDate + kDateWidth})
        bytes[end - 1] = 0;
}

} // namespace tarvelo::bluewave
