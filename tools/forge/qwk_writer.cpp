/*
 * Writes an unpacked QWK packet into a directory and converts block numbers to and from the
 * Microsoft float format its indexes use. writeQwkFiles walks the areas, asks the MessageSource
 * for one message at a time and appends its header and blank-padded text to MESSAGES.DAT. A
 * running block number ties the outputs together: it goes into the index entries and yields the
 * offsets named in HEADERS.DAT. CONTROL.DAT is written after the loop, because it holds the
 * message total.
 */
#include "forge_internal.h"

#include <array>
#include <bit>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tarvelo::forge {

// Block 5 is 1.25 * 4 as a float, so the IEEE exponent is 129 and the mantissa 0x200000, which
// gives the bytes 00 00 20 83. Zero is handled apart, since adding 2 to its exponent field would
// make a nonzero MBF value. Numbers above 2^24 may round in the cast.
std::array<std::uint8_t, 4> mbfFromBlock(std::uint32_t block)
{
    if (block == 0)
        return {0, 0, 0, 0};
    // Same 24-bit mantissa as IEEE single; MBF puts the sign in the top bit of
    // the third byte and the exponent (bias 129, IEEE's is 127) last.
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(block));
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    return {static_cast<std::uint8_t>(mantissa & 0xFFu), static_cast<std::uint8_t>((mantissa >> 8) & 0xFFu),
            static_cast<std::uint8_t>((mantissa >> 16) & 0x7Fu), static_cast<std::uint8_t>(exponent + 2)};
}

std::uint32_t blockFromMbf(std::array<std::uint8_t, 4> mbf)
{
    // An MBF exponent of 0 is zero; below 3 there is no IEEE normal number,
    // and such values are far below one block anyway.
    if (mbf[3] < 3 || (mbf[2] & 0x80u) != 0)
        return 0;
    const std::uint32_t bits = (static_cast<std::uint32_t>(mbf[3] - 2) << 23)
        | (static_cast<std::uint32_t>(mbf[2] & 0x7Fu) << 16) | (static_cast<std::uint32_t>(mbf[1]) << 8) | mbf[0];
    const float value = std::bit_cast<float>(bits);
    // The literal rounds to 2^32 as a float, so a value too large for the result is pinned to
    // 0xFFFFFFFF before the cast, which is undefined out of range. Fractions are cut, so 0.5 gives
    // 0.
    return value >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

std::uint32_t qwkBlockCount(std::size_t textBytes)
{
    // One header block plus the text rounded up to whole blocks: 0 bytes give 1, 128 give 2, 129
    // give 3.
    return static_cast<std::uint32_t>(1 + (textBytes + 127) / 128);
}

namespace detail {
namespace {

constexpr std::size_t kBlock = 128;
constexpr char kQwkLineEnd = '\xE3';

// QWK message header, 128 bytes, text fields blank-padded
//    +0  status            1  char
//    +1  number            7  text
//    +8  date              8  MM-DD-YY
//   +16  time              5  HH:MM
//   +21  to               25  text
//   +46  from             25  text
//   +71  subject          25  text
//   +96  password         12  text
//  +108  reference number  8  text
//  +116  block count       6  text, header included
//  +122  active flag       1  0xE1
//  +123  conference        2  u16
//  +125  logical number    2  u16
//  +127  net tag           1  char
class QwkHeader {
public:
    // Blanks rather than zeros, so fields messageHeader leaves out, such as the password, read as
    // empty text.
    QwkHeader() { bytes_.fill(' '); }

    void text(std::size_t offset, std::size_t width, std::string_view value)
    {
        for (std::size_t i = 0; i < width; ++i)
            bytes_[offset + i] = i < value.size() ? value[i] : ' ';
    }
    void number(std::size_t offset, std::size_t width, std::uint32_t value)
    {
        text(offset, width, std::to_string(value));
    }
    void u8(std::size_t offset, std::uint8_t value) { bytes_[offset] = static_cast<char>(value); }
    void u16(std::size_t offset, std::uint16_t value)
    {
        u8(offset, static_cast<std::uint8_t>(value & 0xFFu));
        u8(offset + 1, static_cast<std::uint8_t>(value >> 8));
    }
    // The view points into this object, so it must be used before the header goes away; the
    // temporary from messageHeader lasts to the end of the output statement.
    std::string_view bytes() const { return {bytes_.data(), bytes_.size()}; }

private:
    std::array<char, kBlock> bytes_{};
};

char statusOf(const Message& msg)
{
    if (msg.qwkStatus != 0)
        return msg.qwkStatus;
    const bool priv = (msg.flags & kMsgPrivate) != 0;
    const bool received = (msg.flags & kMsgReceived) != 0;
    if (priv)
        return received ? '*' : '+';
    return received ? '-' : ' ';
}

std::string twoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

QwkHeader messageHeader(const Message& msg, std::uint16_t conference, std::uint32_t blocks,
                        std::uint16_t logical)
{
    QwkHeader h;
    h.u8(0, static_cast<std::uint8_t>(statusOf(msg)));
    h.number(1, 7, msg.number);
    // A raw date fills both fields at once: its 13 characters span the 8 of the date and the 5 of
    // the time, which lie side by side from +8 to +20.
    if (msg.rawDate.empty()) {
        const DateTime& d = msg.date;
        h.text(8, 8, twoDigits(d.month) + "-" + twoDigits(d.day) + "-" + twoDigits(d.year));
        h.text(16, 5, twoDigits(d.hour) + ":" + twoDigits(d.minute));
    } else {
        h.text(8, 13, msg.rawDate);
    }
    h.text(21, 25, msg.to);
    h.text(46, 25, msg.from);
    h.text(71, 25, msg.subject);
    if (msg.replyTo != 0)
        h.number(108, 8, msg.replyTo);
    h.number(116, 6, blocks);
    h.u8(122, 0xE1);
    h.u16(123, conference);
    h.u16(125, logical);
    return h;
}

std::string threeDigits(std::uint16_t conference)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(conference));
    return text;
}

std::ofstream openOut(const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return out;
}

void finish(std::ofstream& out, const std::filesystem::path& file)
{
    // Flushing pushes buffered bytes out, so a late write error is noticed here, as is an earlier
    // one that left the stream failed.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
    out.close();
}

void putIndex(std::ofstream& out, std::uint32_t block, std::uint16_t conference)
{
    const auto mbf = mbfFromBlock(block);
    out.write(reinterpret_cast<const char*>(mbf.data()), 4);
    // An entry is five bytes: the MBF block number, then the low byte of the conference, so 300 is
    // stored as 44.
    out.put(static_cast<char>(conference & 0xFFu));
}

std::string controlDat(const Packet& head, std::uint64_t total)
{
    std::string netmail = "0";
    for (const Area& area : head.areas)
        if (area.flags & kAreaNetmail) {
            netmail = area.number;
            break;
        }
    const DateTime& d = head.date;
    char date[32];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d,%02d:%02d:%02d", d.month, d.day, d.year, d.hour,
                  d.minute, d.second);
    // Values are found by their position, so an unused line stays in as an empty one. The area
    // count is stored less one, and is made signed before the subtraction so that no areas would
    // give -1 and not a huge number.
    std::vector<std::string> lines = {
        head.board, head.city, head.phone, head.sysop, "0," + head.id, date, head.login,
        "", netmail, std::to_string(total), std::to_string(static_cast<long>(head.areas.size()) - 1),
    };
    for (const Area& area : head.areas) {
        // Going through a number drops leading zeros, 007 becoming 7; text that does not start
        // with a number makes stoul throw.
        lines.push_back(std::to_string(std::stoul(area.number)));
        lines.push_back(area.title);
    }
    for (std::size_t i = 0; i < 3; ++i)
        lines.push_back(i < head.readerFiles.size() ? head.readerFiles[i] : "");
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

} // namespace

bool usesHeadersDat(const Packet& head)
{
    return head.longHeaders == LongHeaders::HeadersDat || head.longHeaders == LongHeaders::Both;
}

bool usesQwkeLines(const Packet& head)
{
    return head.longHeaders == LongHeaders::Qwke || head.longHeaders == LongHeaders::Both;
}

bool isLong(std::string_view value)
{
    // 25 is the width of the To, From and Subject fields, so a value of exactly 25 still fits the
    // header.
    return value.size() > 25;
}

// The lines a board puts atop a text for the values its header cuts.
std::string qwkeLines(const Message& msg)
{
    std::string lines;
    if (isLong(msg.to))
        lines += "To: " + msg.to + "\n";
    if (isLong(msg.from))
        lines += "From: " + msg.from + "\n";
    if (isLong(msg.subject))
        lines += "Subject: " + msg.subject + "\n";
    return lines.empty() ? lines : lines + "\n";
}

std::string headersDatSection(const Message& msg, std::uint64_t headerOffset)
{
    if (!isLong(msg.from) && !isLong(msg.to) && !isLong(msg.subject) && !msg.utf8)
        return {};
    char head[32];
    // The section is named by the message header's byte offset in hex: a header in block 5 starts
    // at (5 - 1) * 128 = 512, giving [200].
    std::snprintf(head, sizeof head, "[%llx]\r\n", static_cast<unsigned long long>(headerOffset));
    std::string section = head;
    section += "Sender: " + msg.from + "\r\n";
    section += "To: " + msg.to + "\r\n";
    section += "Subject: " + msg.subject + "\r\n";
    if (msg.utf8)
        section += "Utf8 = true\r\n";
    return section + "\r\n";
}

std::vector<std::string> writeQwkFiles(const Packet& head, const MessageSource& source,
                                       const std::filesystem::path& dir, NameCase names)
{
    // Positions 0 and 1 are used again below, so these two names must stay first; later names are
    // appended.
    std::vector<std::string> written = {caseName("CONTROL.DAT", names), caseName("MESSAGES.DAT", names)};
    const std::string personalName = caseName("PERSONAL.NDX", names);

    std::ofstream messages = openOut(dir / written[1]);
    QwkHeader packetHeader;
    packetHeader.text(0, kBlock, "Produced by forge for " + head.board);
    messages << packetHeader.bytes();

    std::ofstream personal;
    std::string headersDat;
    std::uint32_t block = 2; // blocks count from 1, and block 1 is the packet header
    std::uint64_t total = 0;
    for (std::size_t a = 0; a < head.areas.size(); ++a) {
        // An empty area gets no index file, though controlDat still lists it.
        const std::size_t count = source.count(a);
        if (count == 0)
            continue;
        const auto conference = static_cast<std::uint16_t>(std::stoul(head.areas[a].number));
        const std::string ndxName = caseName(threeDigits(conference) + ".NDX", names);
        std::ofstream ndx = openOut(dir / ndxName);
        for (std::size_t i = 0; i < count; ++i) {
            Message msg = source.message(a, i);
            if (usesQwkeLines(head)) {
                const std::string lines = qwkeLines(msg);
                // the lines end as the text's lines do
                msg.text = lines + msg.text;
            }
            if (usesHeadersDat(head))
                headersDat += headersDatSection(msg, std::uint64_t{block - 1} * kBlock);
            // The conversion must come before the count, which has to describe the bytes written.
            // The view has an explicit length of 1 because kQwkLineEnd is a single char with no
            // terminator.
            std::string text = withLineEnds(msg.text, msg.lineEnd, std::string_view(&kQwkLineEnd, 1));
            const std::uint32_t blocks = qwkBlockCount(text.size());
            // 200 bytes give 3 blocks, so the text grows to 256 bytes and the next header starts
            // on a block boundary.
            text.resize((blocks - 1) * kBlock, ' ');
            messages << messageHeader(msg, conference, blocks, static_cast<std::uint16_t>(total + 1)).bytes()
                     << text;
            putIndex(ndx, block, conference);
            if (isPersonal(head, msg.to)) {
                // PERSONAL.NDX is created on the first personal message, so a packet with none has
                // no such file.
                if (!personal.is_open())
                    personal = openOut(dir / personalName);
                putIndex(personal, block, conference);
            }
            block += blocks;
            // A float holds whole numbers exactly up to 2^24. The test is on the block after this
            // message, the one the next entry would use.
            if (block > (1u << 24))
                throw std::runtime_error("MESSAGES.DAT passes the blocks an index number holds exactly");
            ++total;
        }
        finish(ndx, dir / ndxName);
        written.push_back(ndxName);
    }
    finish(messages, dir / written[1]);
    if (personal.is_open()) {
        finish(personal, dir / personalName);
        written.push_back(personalName);
    }
    writeWholeFile(dir / written[0], controlDat(head, total));
    if (usesHeadersDat(head)) {
        written.push_back(caseName("HEADERS.DAT", names));
        writeWholeFile(dir / written.back(), headersDat);
    }
    return written;
}

} // namespace detail
} // namespace tarvelo::forge
