/*
 * Builds the upload header and derives the .UPI and .NET records from what the .UPL holds. Text
 * fields shared by the layouts are copied as raw bytes, while numbers go through the field writer.
 * The QWK header stands apart: it starts as blanks and its text is padded with blanks.
 */
#include "upload/upload_records.h"

#include <cstdio>

namespace tarvelo::upload {

namespace {

// One less than the tear field's 16 bytes, which leaves room for a closing zero.
constexpr std::size_t kTearLength = 15;

// Field bytes copied as they stand, so a name that fills its field survives.
template <class To, class From>
void copyBytes(To& to, std::size_t toOffset, const From& from, std::size_t fromOffset,
               std::size_t width)
{
    // Offsets and width are used as given, so both ranges must lie inside their records.
    for (std::size_t i = 0; i < width; ++i)
        to.bytes[toOffset + i] = from.bytes[fromOffset + i];
}

// The widths are those of UplRecord for source and target alike, so To must lay out these fields
// equally wide. In UpiRecord, for example, the file name at 148 takes 13 bytes and the echo tag
// follows at 161.
template <class To>
void copyCommonFields(To& to, const UplRecord& reply)
{
    copyBytes(to, To::kFrom, reply, UplRecord::kFrom, UplRecord::kFromWidth);
    copyBytes(to, To::kTo, reply, UplRecord::kTo, UplRecord::kToWidth);
    copyBytes(to, To::kSubject, reply, UplRecord::kSubject, UplRecord::kSubjectWidth);
    copyBytes(to, To::kFileName, reply, UplRecord::kFileName, UplRecord::kFileNameWidth);
    copyBytes(to, To::kEchoTag, reply, UplRecord::kEchoTag, UplRecord::kEchoTagWidth);
}

} // namespace

std::string encodeVersion(std::string_view version)
{
    std::string out;
    // "1.20" becomes the codes 39, 36, 40, 38.
    for (const char c : version)
        out.push_back(static_cast<char>(static_cast<unsigned char>(c) - 10));
    return out;
}

UplHeader makeUplHeader(const bluewave::InfHeader& inf)
{
    UplHeader h;
    char registration[16];
    // Gives seven blanks and a "0", eight characters, so the text also fits the 9 bytes that
    // UpiHeader takes over.
    std::snprintf(registration, sizeof registration, "%8ld", 0L);
    h.setRegistration(registration);
    h.setVersionBytes(encodeVersion(kProductVersion));
    h.setReaderMajor(kReaderMajor);
    h.setReaderMinor(kReaderMinor);
    h.setReaderName(kProductName);
    h.setHeaderLength(UplHeader::kSize);
    h.setRecordLength(UplRecord::kSize);
    h.setLoginName(inf.loginName());
    h.setAliasName(inf.aliasName());
    h.setTear(kProductName.substr(0, kTearLength));
    return h;
}

UpiHeader UpiHeader::from(const UplHeader& upl)
{
    UpiHeader h;
    // The target's narrower widths set the length; copying all 10 registration bytes would run
    // into the version at offset 9.
    copyBytes(h, kRegistration, upl, UplHeader::kRegistration, kRegistrationWidth);
    copyBytes(h, kVersion, upl, UplHeader::kVersion, kVersionWidth);
    return h;
}

UpiRecord UpiRecord::from(const UplRecord& reply)
{
    UpiRecord r;
    copyCommonFields(r, reply);
    r.out().setU32(kDate, reply.date());
    // The private bit changes value here, from 0x0002 in the .UPL to 0x40. The other message
    // attributes are not carried over.
    r.out().setU8(kFlags, reply.isPrivate() ? kPrivateFlag : 0);
    return r;
}

NetRecord NetRecord::from(const UplRecord& reply, const bluewave::InfHeader& inf,
                          std::string_view dateText)
{
    NetRecord r;
    copyCommonFields(r, reply);
    auto w = r.out();
    w.setText(kDateText, kDateTextWidth, dateText);
    w.setU16(kDestNode, reply.destNode());
    // The origin comes from the .INF header because a reply record holds only the destination
    // address.
    w.setU16(kOrigNode, inf.node());
    w.setU16(kOrigNet, inf.net());
    w.setU16(kDestNet, reply.destNet());
    // Higher bits are dropped: 70000 is stored as 4464.
    w.setU16(kReplyTo, static_cast<std::uint16_t>(reply.replyTo() & 0xFFFFu));
    w.setU16(kAttributes, reply.netAttr());
    w.setU16(kDestZone, reply.destZone());
    w.setU16(kDestPoint, reply.destPoint());
    w.setU32(kDate, reply.date());
    return r;
}

QwkHeader QwkHeader::blank()
{
    QwkHeader h;
    // Numeric fields are blanks too, so the conference reads as 0x2020 until it is set.
    h.bytes.fill(' ');
    return h;
}

void QwkHeader::setField(std::size_t offset, std::size_t width, std::string_view text)
{
    auto w = out();
    // Writes the full width each time, so nothing of a longer earlier text remains: "42" in the
    // 8-byte reference field is followed by six blanks.
    for (std::size_t i = 0; i < width; ++i)
        w.setU8(offset + i, i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
}

} // namespace tarvelo::upload
