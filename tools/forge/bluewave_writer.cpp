/*
 * Writes a packet as the four files of the Blue Wave format. One pass over the messages fills .FTI
 * and .DAT side by side, while a running offset into each ties every .FTI record to its text and
 * every .MIX record to its area's first message. The .MIX records wait in memory until the pass is
 * done, because their totals of personal mail are known only then. Failures to open or write a
 * file and counts or offsets too large for their fields end in an exception, and files already
 * begun stay on the disk.
 */
#include "forge_internal.h"

#include "bluewave/records.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace tarvelo::forge::detail {
namespace {

using bluewave::FtiRecord;
using bluewave::InfArea;
using bluewave::InfHeader;
using bluewave::MixRecord;

// The FidoNet date text Blue Wave boards copy into .FTI: "17 Mar 24  21:05:00".
std::string fidoDate(const DateTime& d)
{
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month outside 1 to 12 is printed as Jan, which keeps the index inside the table.
    const int month = d.month >= 1 && d.month <= 12 ? d.month : 1;
    char text[32];
    std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", d.day, kMonths[month - 1],
                  d.year % 100, d.hour, d.minute, d.second);
    return text;
}

InfHeader infHeader(const Packet& head)
{
    InfHeader h;
    h.setVersion(head.version);
    // Names past the header's fixed number of fields are left out, so the index never passes the
    // last field.
    for (std::size_t i = 0; i < head.readerFiles.size() && i < InfHeader::kReaderFileCount; ++i)
        h.setReaderFile(i, head.readerFiles[i]);
    h.setLoginName(head.login);
    h.setAliasName(head.alias);
    h.setZone(head.address.zone);
    h.setNet(head.address.net);
    h.setNode(head.address.node);
    h.setPoint(head.address.point);
    h.setSysopName(head.sysop);
    h.setSystemName(head.board);
    h.setQwkFlag(0);
    h.setStandardLengths();
    // a board's own limits for names and subjects: the field widths less the terminator
    h.setNameLength(static_cast<std::uint8_t>(FtiRecord::kFromWidth - 1));
    h.setSubjectLength(static_cast<std::uint8_t>(FtiRecord::kSubjectWidth - 1));
    h.setBoardId(head.id);
    return h;
}

FtiRecord ftiRecord(const Message& msg, std::uint32_t textOffset, std::uint32_t textLength)
{
    FtiRecord r;
    r.setFrom(msg.from);
    r.setTo(msg.to);
    r.setSubject(msg.subject);
    // A raw date goes in as it stands; the formatted one is used only when none was given.
    r.setDate(msg.rawDate.empty() ? fidoDate(msg.date) : msg.rawDate);
    r.setMsgNumber(static_cast<std::uint16_t>(msg.number));
    r.setReplyTo(static_cast<std::uint16_t>(msg.replyTo));
    r.setReplyAt(static_cast<std::uint16_t>(msg.replyAt));
    r.setTextOffset(textOffset);
    r.setTextLength(textLength);
    r.setFlags(msg.flags);
    r.setOrigZone(msg.origin.zone);
    r.setOrigNet(msg.origin.net);
    r.setOrigNode(msg.origin.node);
    return r;
}

// Writes the record's bytes as they lie in memory, so R must keep its exact file layout in bytes.
template <class R>
void put(std::ofstream& out, const R& record)
{
    out.write(reinterpret_cast<const char*>(record.bytes.data()),
              static_cast<std::streamsize>(record.bytes.size()));
}

std::ofstream openOut(const std::filesystem::path& file)
{
    // Binary mode keeps the CR LF pairs and the record bytes unchanged on every platform, and a
    // file left from an earlier run is emptied.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return out;
}

void finish(std::ofstream& out, const std::filesystem::path& file)
{
    // The writes before this are not checked one by one. A failed write leaves the stream in its
    // failed state, and flushing brings out errors still waiting in the buffer, so this one test
    // covers them all.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
    out.close();
}

} // namespace

std::vector<std::string> writeBlueWaveFiles(const Packet& head, const MessageSource& source,
                                            const std::filesystem::path& dir, NameCase names)
{
    const std::string infName = caseName(head.id + ".INF", names);
    const std::string mixName = caseName(head.id + ".MIX", names);
    const std::string ftiName = caseName(head.id + ".FTI", names);
    const std::string datName = caseName(head.id + ".DAT", names);

    std::ofstream fti = openOut(dir / ftiName);
    std::ofstream dat = openOut(dir / datName);
    std::vector<MixRecord> mix;
    // Both offsets are counted in 64 bits, so passing the 32-bit limit shows up as a large value
    // instead of wrapping to a small one.
    std::uint64_t ftiOffset = 0;
    std::uint64_t datOffset = 0;
    for (std::size_t a = 0; a < head.areas.size(); ++a) {
        const std::size_t count = source.count(a);
        // An area without messages gets no .MIX record, though the .INF below still lists it.
        if (count == 0)
            continue;
        if (count > 0xFFFF)
            throw std::runtime_error("area " + head.areas[a].number
                                     + " has more messages than a .MIX total can count (65535)");
        MixRecord m;
        m.setAreaNumber(head.areas[a].number);
        m.setTotal(static_cast<std::uint16_t>(count));
        // Taken before the area's messages are written, so it points at the first of them. The
        // area's records follow without a gap, and this offset and the total are enough to find
        // them.
        m.setFtiOffset(static_cast<std::uint32_t>(ftiOffset));
        std::uint16_t personal = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Message msg = source.message(a, i);
            // Line ends are converted before anything is measured, because the stored length must
            // be that of the bytes really written.
            const std::string text = withLineEnds(msg.text, msg.lineEnd, "\r\n");
            // Boards start every text with a blank that is not part of it;
            // the length counts it.
            dat.put(' ');
            dat.write(text.data(), static_cast<std::streamsize>(text.size()));
            // datOffset still points at the leading blank here and moves on only afterwards. If
            // the first text has 10 bytes, its record says offset 0 and length 11, and the next
            // starts at 11.
            put(fti, ftiRecord(msg, static_cast<std::uint32_t>(datOffset),
                               static_cast<std::uint32_t>(text.size() + 1)));
            datOffset += text.size() + 1;
            if (datOffset > 0xFFFFFFFFu)
                throw std::runtime_error("the message texts pass the 4 GiB an .FTI offset reaches");
            ftiOffset += FtiRecord::kSize;
            if (isPersonal(head, msg.to))
                ++personal;
        }
        m.setPersonal(personal);
        mix.push_back(m);
    }
    finish(fti, dir / ftiName);
    finish(dat, dir / datName);

    std::ofstream mixOut = openOut(dir / mixName);
    for (const MixRecord& m : mix)
        put(mixOut, m);
    finish(mixOut, dir / mixName);

    std::ofstream inf = openOut(dir / infName);
    // The header must come first, followed by one record for each area in the packet's order.
    put(inf, infHeader(head));
    for (const Area& area : head.areas) {
        InfArea r;
        r.setAreaNumber(area.number);
        r.setEchoTag(area.tag);
        r.setTitle(area.title);
        r.setFlags(area.flags);
        r.setNetworkType(area.networkType);
        put(inf, r);
    }
    finish(inf, dir / infName);
    return {infName, mixName, ftiName, datName};
}

} // namespace tarvelo::forge::detail
