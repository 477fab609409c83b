#pragma once
// Blue Wave upload records (.UPL header and reply record, .UPI, .NET) and the
// QWK reply header block, as fixed byte arrays with named accessors.

#include "bluewave/records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::upload {

using bluewave::Record;

// What the program writes into the upload header.
inline constexpr std::string_view kProductName = "Tarvelo";
inline constexpr std::string_view kProductVersion = "1.20";
inline constexpr std::uint8_t kReaderMajor = 1;
inline constexpr std::uint8_t kReaderMinor = 20;

// Message attributes of a reply record.
namespace msg_attr {
inline constexpr std::uint16_t kInactive = 0x0001; // QWK 0xE2 on the way out
inline constexpr std::uint16_t kPrivate = 0x0002;
inline constexpr std::uint16_t kNetmail = 0x0010;
} // namespace msg_attr

// Netmail attributes of a reply record (the Net Mail Info bits).
namespace net_attr {
inline constexpr std::uint16_t kCrash = 0x0002;
inline constexpr std::uint16_t kAttachFile = 0x0010;
inline constexpr std::uint16_t kKillSent = 0x0080;
inline constexpr std::uint16_t kLocal = 0x0100;
inline constexpr std::uint16_t kHold = 0x0200;
inline constexpr std::uint16_t kImmediate = 0x0400;
inline constexpr std::uint16_t kFileRequest = 0x0800;
inline constexpr std::uint16_t kDirect = 0x1000;
} // namespace net_attr

// .UPL upload header, 256 bytes
//    +0  registration      10  "%8ld" of 0, then zeros
//   +10  version           20  "1.20" with every code minus 10, then zeros
//   +30  reader major       1  u8
//   +31  reader minor       1  u8
//   +32  reader name       80  text
//  +112  header length      2  u16 (256)
//  +114  record length      2  u16 (320)
//  +116  login name        44  text (from the .INF header)
//  +160  alias name        44  text
//  +204  reader tear       16  text (first 15 characters of the name)
//  +220  (carried)         36
// Readers skip the header by its fixed size, never by the stored length.
class UplHeader : public Record<UplHeader, 256> {
public:
    static constexpr std::size_t kRegistration = 0;
    static constexpr std::size_t kRegistrationWidth = 10;
    static constexpr std::size_t kVersion = 10;
    static constexpr std::size_t kVersionWidth = 20;
    static constexpr std::size_t kMajor = 30;
    static constexpr std::size_t kMinor = 31;
    static constexpr std::size_t kReaderName = 32;
    static constexpr std::size_t kReaderNameWidth = 80;
    static constexpr std::size_t kHeaderLength = 112;
    static constexpr std::size_t kRecordLength = 114;
    static constexpr std::size_t kLoginName = 116;
    static constexpr std::size_t kAliasName = 160;
    static constexpr std::size_t kNameWidth = 44;
    static constexpr std::size_t kTear = 204;
    static constexpr std::size_t kTearWidth = 16;

    std::string registration() const { return in().text(kRegistration, kRegistrationWidth); }
    void setRegistration(std::string_view s) { out().setText(kRegistration, kRegistrationWidth, s); }
    // The stored (encoded) bytes; see encodeVersion.
    std::string versionBytes() const { return in().text(kVersion, kVersionWidth); }
    void setVersionBytes(std::string_view s) { out().setText(kVersion, kVersionWidth, s); }
    std::uint8_t readerMajor() const { return in().u8(kMajor); }
    void setReaderMajor(std::uint8_t v) { out().setU8(kMajor, v); }
    std::uint8_t readerMinor() const { return in().u8(kMinor); }
    void setReaderMinor(std::uint8_t v) { out().setU8(kMinor, v); }
    std::string readerName() const { return in().text(kReaderName, kReaderNameWidth); }
    void setReaderName(std::string_view s) { out().setText(kReaderName, kReaderNameWidth, s); }
    std::uint16_t headerLength() const { return in().u16(kHeaderLength); }
    void setHeaderLength(std::uint16_t v) { out().setU16(kHeaderLength, v); }
    std::uint16_t recordLength() const { return in().u16(kRecordLength); }
    void setRecordLength(std::uint16_t v) { out().setU16(kRecordLength, v); }
    std::string loginName() const { return in().text(kLoginName, kNameWidth); }
    void setLoginName(std::string_view s) { out().setText(kLoginName, kNameWidth, s); }
    std::string aliasName() const { return in().text(kAliasName, kNameWidth); }
    void setAliasName(std::string_view s) { out().setText(kAliasName, kNameWidth, s); }
    std::string tear() const { return in().text(kTear, kTearWidth); }
    void setTear(std::string_view s) { out().setText(kTear, kTearWidth, s); }
};
static_assert(UplHeader::kSize == 256);
static_assert(UplHeader::kTear + UplHeader::kTearWidth + 36 == UplHeader::kSize);

// The version text as the format stores it: every character code minus 10.
std::string encodeVersion(std::string_view version);

// The header this program writes, names taken from the packet's .INF header.
UplHeader makeUplHeader(const bluewave::InfHeader& inf);

// .UPL reply record, 320 bytes
//    +0  from              36  text (may fill the field)
//   +36  to                36  text (may fill the field)
//   +72  subject           72  text (may fill the field)
//  +144  dest zone          2  u16
//  +146  dest net           2  u16
//  +148  dest node          2  u16
//  +150  dest point         2  u16
//  +152  message attrs      2  u16 (msg_attr)
//  +154  netmail attrs      2  u16 (net_attr)
//  +156  date               4  u32, seconds since 1970
//  +160  reply-to           4  u32
//  +164  file name         13  text, the reply text file in the reply directory
//  +177  echo tag          21  text (a QWK conference number as text)
//  +198  area flags         2  u16
//  +200  (carried)        120
class UplRecord : public Record<UplRecord, 320> {
public:
    static constexpr std::size_t kFrom = 0;
    static constexpr std::size_t kFromWidth = 36;
    static constexpr std::size_t kTo = 36;
    static constexpr std::size_t kToWidth = 36;
    static constexpr std::size_t kSubject = 72;
    static constexpr std::size_t kSubjectWidth = 72;
    static constexpr std::size_t kDestZone = 144;
    static constexpr std::size_t kDestNet = 146;
    static constexpr std::size_t kDestNode = 148;
    static constexpr std::size_t kDestPoint = 150;
    static constexpr std::size_t kMsgAttr = 152;
    static constexpr std::size_t kNetAttr = 154;
    static constexpr std::size_t kDate = 156;
    static constexpr std::size_t kReplyTo = 160;
    static constexpr std::size_t kFileName = 164;
    static constexpr std::size_t kFileNameWidth = 13;
    static constexpr std::size_t kEchoTag = 177;
    static constexpr std::size_t kEchoTagWidth = 21;
    static constexpr std::size_t kAreaFlags = 198;

    std::string from() const { return in().text(kFrom, kFromWidth); }
    void setFrom(std::string_view s) { out().setFullText(kFrom, kFromWidth, s); }
    std::string to() const { return in().text(kTo, kToWidth); }
    void setTo(std::string_view s) { out().setFullText(kTo, kToWidth, s); }
    std::string subject() const { return in().text(kSubject, kSubjectWidth); }
    void setSubject(std::string_view s) { out().setFullText(kSubject, kSubjectWidth, s); }
    std::uint16_t destZone() const { return in().u16(kDestZone); }
    void setDestZone(std::uint16_t v) { out().setU16(kDestZone, v); }
    std::uint16_t destNet() const { return in().u16(kDestNet); }
    void setDestNet(std::uint16_t v) { out().setU16(kDestNet, v); }
    std::uint16_t destNode() const { return in().u16(kDestNode); }
    void setDestNode(std::uint16_t v) { out().setU16(kDestNode, v); }
    std::uint16_t destPoint() const { return in().u16(kDestPoint); }
    void setDestPoint(std::uint16_t v) { out().setU16(kDestPoint, v); }
    std::uint16_t msgAttr() const { return in().u16(kMsgAttr); }
    void setMsgAttr(std::uint16_t v) { out().setU16(kMsgAttr, v); }
    std::uint16_t netAttr() const { return in().u16(kNetAttr); }
    void setNetAttr(std::uint16_t v) { out().setU16(kNetAttr, v); }
    std::uint32_t date() const { return in().u32(kDate); }
    void setDate(std::uint32_t v) { out().setU32(kDate, v); }
    std::uint32_t replyTo() const { return in().u32(kReplyTo); }
    void setReplyTo(std::uint32_t v) { out().setU32(kReplyTo, v); }
    std::string fileName() const { return in().text(kFileName, kFileNameWidth); }
    void setFileName(std::string_view s) { out().setText(kFileName, kFileNameWidth, s); }
    std::string echoTag() const { return in().text(kEchoTag, kEchoTagWidth); }
    void setEchoTag(std::string_view s) { out().setText(kEchoTag, kEchoTagWidth, s); }
    std::uint16_t areaFlags() const { return in().u16(kAreaFlags); }
    void setAreaFlags(std::uint16_t v) { out().setU16(kAreaFlags, v); }

    bool isNetmail() const { return (msgAttr() & msg_attr::kNetmail) != 0; }
    bool isPrivate() const { return (msgAttr() & msg_attr::kPrivate) != 0; }
};
static_assert(UplRecord::kSize == 320);
static_assert(UplRecord::kAreaFlags + 2 + 120 == UplRecord::kSize);

// .UPI header, 55 bytes
//   +0  registration   9  the .UPL header's first 9 bytes
//   +9  version       13  the .UPL header's first 13 version bytes
//  +22  (zero)        33
class UpiHeader : public Record<UpiHeader, 55> {
public:
    static constexpr std::size_t kRegistration = 0;
    static constexpr std::size_t kRegistrationWidth = 9;
    static constexpr std::size_t kVersion = 9;
    static constexpr std::size_t kVersionWidth = 13;

    static UpiHeader from(const UplHeader& upl);
};
static_assert(UpiHeader::kSize == 55);
static_assert(UpiHeader::kVersion + UpiHeader::kVersionWidth + 33 == UpiHeader::kSize);

// .UPI record, 184 bytes (one per echo reply)
//    +0  from        36  text
//   +36  to          36  text
//   +72  subject     72  text
//  +144  date         4  u32
//  +148  file name   13  text
//  +161  echo tag    21  text
//  +182  flags        1  u8 (0x40 private)
//  +183  (zero)       1
class UpiRecord : public Record<UpiRecord, 184> {
public:
    static constexpr std::size_t kFrom = 0;
    static constexpr std::size_t kTo = 36;
    static constexpr std::size_t kSubject = 72;
    static constexpr std::size_t kDate = 144;
    static constexpr std::size_t kFileName = 148;
    static constexpr std::size_t kEchoTag = 161;
    static constexpr std::size_t kFlags = 182;
    static constexpr std::uint8_t kPrivateFlag = 0x40;

    static UpiRecord from(const UplRecord& reply);

    std::string fileName() const { return in().text(kFileName, UplRecord::kFileNameWidth); }
    std::uint8_t flags() const { return in().u8(kFlags); }
};
static_assert(UpiRecord::kSize == 184);
static_assert(UpiRecord::kFlags + 2 == UpiRecord::kSize);

// .NET record, 232 bytes (one per netmail reply); the first 190 bytes are a
// FidoNet stored-message header
//    +0  from           36  text
//   +36  to             36  text
//   +72  subject        72  text
//  +144  date text      20  "%2d %3s %2d  %2d:%2d:%2d", local time
//  +164  times read      2  u16 (0)
//  +166  dest node       2  u16
//  +168  orig node       2  u16 (.INF header)
//  +170  cost            2  u16 (0)
//  +172  orig net        2  u16 (.INF header)
//  +174  dest net        2  u16
//  +176  zones, points   8  (zero)
//  +184  reply-to        2  u16, low 16 bits
//  +186  attributes      2  u16, the netmail attributes
//  +188  next reply      2  u16 (0)
//  +190  file name      13  text
//  +203  echo tag       21  text
//  +224  dest zone       2  u16
//  +226  dest point      2  u16
//  +228  date            4  u32
class NetRecord : public Record<NetRecord, 232> {
public:
    static constexpr std::size_t kFrom = 0;
    static constexpr std::size_t kTo = 36;
    static constexpr std::size_t kSubject = 72;
    static constexpr std::size_t kDateText = 144;
    static constexpr std::size_t kDateTextWidth = 20;
    static constexpr std::size_t kDestNode = 166;
    static constexpr std::size_t kOrigNode = 168;
    static constexpr std::size_t kOrigNet = 172;
    static constexpr std::size_t kDestNet = 174;
    static constexpr std::size_t kReplyTo = 184;
    static constexpr std::size_t kAttributes = 186;
    static constexpr std::size_t kFileName = 190;
    static constexpr std::size_t kEchoTag = 203;
    static constexpr std::size_t kDestZone = 224;
    static constexpr std::size_t kDestPoint = 226;
    static constexpr std::size_t kDate = 228;

    // dateText is the FidoNet text of the reply's date (see fidoDateText).
    static NetRecord from(const UplRecord& reply, const bluewave::InfHeader& inf,
                          std::string_view dateText);

    std::string dateText() const { return in().text(kDateText, kDateTextWidth); }
    std::uint16_t origNet() const { return in().u16(kOrigNet); }
    std::uint16_t origNode() const { return in().u16(kOrigNode); }
    std::uint16_t destNode() const { return in().u16(kDestNode); }
    std::uint16_t attributes() const { return in().u16(kAttributes); }
    std::string fileName() const { return in().text(kFileName, UplRecord::kFileNameWidth); }
};
static_assert(NetRecord::kSize == 232);
static_assert(NetRecord::kDate + 4 == NetRecord::kSize);

// QWK reply header block, 128 bytes; text fields blank-padded
//    +0  status           1  '*' private, else blank
//    +1  conference text  7  the reply's echo tag
//    +8  date             8  "%02d-%02d-%02d" month, day, year of the century
//   +16  time             5  "%02d:%02d"
//   +21  to              25  upper case
//   +46  from            25  upper case
//   +71  subject         25
//   +96  password        12  blanks
//  +108  reference        8  the reply-to number, or blanks
//  +116  block count      6  decimal, header block included
//  +122  active flag      1  0xE1, 0xE2 when inactive
//  +123  conference       2  u16
//  +125  logical number   2  u16
//  +127  blank            1
class QwkHeader : public Record<QwkHeader, 128> {
public:
    static constexpr std::size_t kStatus = 0;
    static constexpr std::size_t kConferenceText = 1;
    static constexpr std::size_t kConferenceTextWidth = 7;
    static constexpr std::size_t kDate = 8;
    static constexpr std::size_t kDateWidth = 8;
    static constexpr std::size_t kTime = 16;
    static constexpr std::size_t kTimeWidth = 5;
    static constexpr std::size_t kTo = 21;
    static constexpr std::size_t kFrom = 46;
    static constexpr std::size_t kSubject = 71;
    static constexpr std::size_t kNameWidth = 25;
    static constexpr std::size_t kPassword = 96;
    static constexpr std::size_t kReference = 108;
    static constexpr std::size_t kReferenceWidth = 8;
    static constexpr std::size_t kBlockCount = 116;
    static constexpr std::size_t kBlockCountWidth = 6;
    static constexpr std::size_t kActive = 122;
    static constexpr std::size_t kConference = 123;
    static constexpr std::size_t kLogicalNumber = 125;
    static constexpr std::uint8_t kActiveFlag = 0xE1;
    static constexpr std::uint8_t kInactiveFlag = 0xE2;

    // A header of 128 blanks.
    static QwkHeader blank();

    // Blank-padded fields: cut to the width, blanks after.
    std::string field(std::size_t offset, std::size_t width) const { return std::string(view(offset, width)); }
    // The same bytes without a copy, valid while the header lives.
    std::string_view view(std::size_t offset, std::size_t width) const
    {
        if (offset >= kSize)
            return {};
        return {reinterpret_cast<const char*>(bytes.data()) + offset, std::min(width, kSize - offset)};
    }
    void setField(std::size_t offset, std::size_t width, std::string_view text);

    std::uint8_t status() const { return in().u8(kStatus); }
    void setStatus(std::uint8_t v) { out().setU8(kStatus, v); }
    std::uint8_t active() const { return in().u8(kActive); }
    void setActive(std::uint8_t v) { out().setU8(kActive, v); }
    std::uint16_t conference() const { return in().u16(kConference); }
    void setConference(std::uint16_t v) { out().setU16(kConference, v); }
    std::uint16_t logicalNumber() const { return in().u16(kLogicalNumber); }
    void setLogicalNumber(std::uint16_t v) { out().setU16(kLogicalNumber, v); }
};
static_assert(QwkHeader::kSize == 128);
static_assert(QwkHeader::kLogicalNumber + 3 == QwkHeader::kSize);

} // namespace tarvelo::upload
