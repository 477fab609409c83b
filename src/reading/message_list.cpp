/*
 * Builds the tab-separated lines of the message list from .FTI records, .XTI status bytes and the
 * QWK message file. The lines are made in one batch or row by row, and both ways end in the same
 * line builder, which keeps their output alike. The batch tries to read the records in one span,
 * while the row object keeps its files open and reads a record when its row is wanted. The offset
 * that closes a line leads back to its message, and a parser here recovers it.
 */
#include "reading/message_list.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "bluewave/doc_files.h"
#include "bluewave/records.h"
#include "bluewave/tarvelo_doc.h"
#include "reading/list_index.h"

namespace tarvelo::reading {

namespace docfile = bluewave::docfile;
using bluewave::FtiRecord;

namespace {

constexpr std::size_t kNameWidth = 23;
// Mark, tab, a one-digit number, tab and a full name of 23 make 27. With the number 12345 the name
// starts at 8 and keeps 19 characters.
constexpr std::size_t kThroughFrom = 27;
constexpr std::size_t kThroughTo = 50;
// Up to this many bytes of .FTI are read at once for the whole list.
constexpr std::uint64_t kWholeReadLimit = 64ull * 1024 * 1024;

// A tab inside a field would start a column of its own.
void appendField(std::string& line, std::string_view text)
{
    const std::size_t at = line.size();
    line.append(text);
    std::replace(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(), '\t', ' ');
}

template <class Number>
void appendNumber(std::string& line, Number value)
{
    // Room for the longest 64-bit integer with its sign, so the conversion cannot run out of space
    // and its error code is not looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line.append(digits, end);
}

void cutTo(std::string& line, std::size_t width)
{
    if (line.size() > width)
        line.resize(width);
}

// The .FTI records of a list: one read of the span the list covers when it
// is small enough, else one read per record, on one open file.
class FtiRecords {
public:
    FtiRecords(const bluewave::CTarveloDoc& doc, const ListEntries& list)
        : fd_(docfile::openRead(doc.packetFile(".FTI")))
    {
        if (list.empty() || !fd_.valid())
            return;
        // The list may be sorted, so its first and last entries need not hold the lowest and
        // highest offsets; the whole list is searched for them.
        std::uint64_t low = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t high = 0;
        for (std::int32_t i = 0; i < list.length(); ++i) {
            low = std::min<std::uint64_t>(low, list.offset(i));
            high = std::max<std::uint64_t>(high, list.offset(i));
        }
        // The highest offset is where the last record starts, so one record size is added to take
        // that record in whole.
        const std::uint64_t span = high - low + FtiRecord::kSize;
        if (span <= kWholeReadLimit) {
            start_ = low;
            span_ = docfile::readAt(fd_, low, static_cast<std::size_t>(span));
            whole_ = true;
        }
    }

    FtiRecord at(std::uint32_t offset) const
    {
        if (!whole_)
            return FtiRecord::fromBytes(docfile::bytesOf(docfile::readAt(fd_, offset, FtiRecord::kSize)));
        // The subtraction is unsigned: an offset below the start wraps to a huge value and is
        // refused by the same test as one past the end. Both give a blank record.
        const std::uint64_t from = offset - start_;
        if (from >= span_.size())
            return {};
        return FtiRecord::fromBytes(
            docfile::bytesOf(std::string_view(span_).substr(static_cast<std::size_t>(from), FtiRecord::kSize)));
    }

private:
    docfile::Fd fd_;
    bool whole_ = false;
    std::uint64_t start_ = 0;
    std::string span_;
};

// The entry's status byte from the whole .XTI; 0 past its end.
std::uint8_t statusOf(const std::string& status, std::uint32_t globalNumber)
{
    // Multiplied in 64 bits, so a large entry number cannot wrap round to the status of another
    // entry.
    const std::uint64_t at = std::uint64_t{globalNumber} * bluewave::XtiRecord::kSize;
    return at < status.size() ? static_cast<std::uint8_t>(status[static_cast<std::size_t>(at)]) : 0;
}

std::string readStatus(const bluewave::CTarveloDoc& doc)
{
    // Without a status file every mark is blank.
    const docfile::Fd fd = docfile::openRead(doc.packetFile(".XTI"));
    return docfile::readAt(fd, 0, static_cast<std::size_t>(docfile::sizeOf(fd)));
}

std::string lineOf(const FtiRecord& record, std::uint32_t offset, std::uint8_t status,
                   const docfile::Fd& qwkMessages)
{
    // The names and subject are views into the record, which must live until the line is built;
    // the line itself is a copy.
    MessageListEntry entry;
    entry.offset = offset;
    entry.status = status;
    entry.number = messageNumber(record, qwkMessages);
    entry.from = record.fromView();
    entry.to = record.toView();
    entry.subject = record.subjectView();
    return messageListLine(entry);
}

} // namespace

char listMark(std::uint8_t status)
{
    // Replied is tested before read, because a message with both bits must show the replied mark.
    if (status & bluewave::xti_flag::kReplied)
        return '~';
    if (status & bluewave::xti_flag::kRead)
        return '*';
    return ' ';
}

std::string messageListLine(const MessageListEntry& entry)
{
    // One allocation for the line: a list of 65,535 is made at every opening.
    std::string line;
    // After the to column the line has at most 50 bytes. Two tabs and an offset of up to ten
    // digits add 12 to the subject, within the 16 spare.
    line.reserve(kThroughTo + entry.subject.size() + 16);
    line += listMark(entry.status);
    line += '\t';
    appendNumber(line, entry.number);
    line += '\t';
    appendField(line, entry.from.substr(0, kNameWidth));
    cutTo(line, kThroughFrom);
    line += '\t';
    appendField(line, entry.to.substr(0, kNameWidth));
    cutTo(line, kThroughTo);
    line += '\t';
    appendField(line, entry.subject);
    line += '\t';
    appendNumber(line, entry.offset);
    return line;
}

std::vector<std::string> messageListLines(const bluewave::CTarveloDoc& doc)
{
    const ListEntries list = ListEntries::of(doc);
    std::vector<std::string> lines;
    if (list.empty())
        return lines;
    lines.reserve(static_cast<std::size_t>(list.length()));

    const FtiRecords records(doc, list);
    const std::string status = readStatus(doc);
    const docfile::Fd qwkMessages = openQwkMessages(doc);

    for (std::int32_t i = 0; i < list.length(); ++i) {
        const std::uint32_t offset = list.offset(i);
        lines.push_back(lineOf(records.at(offset), offset, statusOf(status, list.globalNumber(i)), qwkMessages));
    }
    return lines;
}

// The status bytes are copied here, so a message read later keeps its old mark in this object
// until a new one is made.
MessageListRows::MessageListRows(const bluewave::CTarveloDoc& doc)
    : list_(ListEntries::of(doc)),
      status_(readStatus(doc)),
      fti_(docfile::openRead(doc.packetFile(".FTI"))),
      qwkMessages_(openQwkMessages(doc))
{
}

std::string MessageListRows::line(std::int32_t i) const
{
    const std::uint32_t offset = list_.offset(i);
    // As FtiRecords reads a record of a list too spread out for one read.
    const FtiRecord record =
        FtiRecord::fromBytes(docfile::bytesOf(docfile::readAt(fti_, offset, FtiRecord::kSize)));
    return lineOf(record, offset, statusOf(status_, list_.globalNumber(i)), qwkMessages_);
}

char MessageListRows::mark(std::int32_t i) const
{
    return listMark(statusOf(status_, list_.globalNumber(i)));
}

std::optional<std::uint32_t> offsetOfListLine(std::string_view line)
{
    // Tabs inside the fields were turned into blanks, so the last tab is the one before the
    // offset, even if the subject had tabs.
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = line.substr(tab + 1);
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits must fill the rest of the line and fit 32 bits: "12x", an empty column and
    // 4294967296 all give no offset.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return value;
}

} // namespace tarvelo::reading
