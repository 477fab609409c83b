#pragma once
// Blue Wave download records as fixed byte arrays with named accessors.
// Bytes no accessor names are carried unchanged: a header read, changed in
// one field and written back keeps everything else the board put there.
//
// Text fields hold zero-terminated CP437 bytes. Reads stop at the first zero
// or at the field's width (boards may fill a field); writes are zero-filled
// and cut to width - 1 so a terminator always fits.

#include "bluewave/byte_codec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::bluewave {

// Storage shared by every record: the raw bytes and reader/writer helpers.
template <class Derived, std::size_t N>
struct Record {
    static constexpr std::size_t kSize = N;

    std::array<std::uint8_t, N> bytes{};

    // Copies as many bytes as there are (at most kSize); the rest is zero.
    static Derived fromBytes(std::span<const std::uint8_t> data) noexcept
    {
        Derived r{};
        const std::size_t n = data.size() < N ? data.size() : N;
        for (std::size_t i = 0; i < n; ++i)
            r.bytes[i] = data[i];
        return r;
    }

protected:
    ByteReader in() const noexcept { return ByteReader(bytes); }
    ByteWriter out() noexcept { return ByteWriter(bytes); }
};

// .INF header, 1230 bytes
//    +0  packet version          1  u8
//    +1  reader file names   5 x 13  text (at most 12 chars; empty ends the list)
//   +66  registration            9  text
//   +75  archive type code       1  u8
//   +76  login name             43  text
//  +119  alias name             43  text
//  +162  packet password        21  text
//  +183  password use bits       1  u8
//  +184  zone                    2  u16
//  +186  net                     2  u16
//  +188  node                    2  u16
//  +190  point                   2  u16
//  +192  sysop name             41  text
//  +235  system name            65  text
//  +301  QWK flag                1  u8
//  +302  (carried)               5
//  +307  user flags              2  u16
//  +309  keywords         10 x 21  text
//  +519  filters          10 x 21  text
//  +729  macros            3 x 80  text
//  +969  (carried)               7
//  +976  header length           2  u16
//  +978  area record length      2  u16
//  +980  .MIX record length      2  u16
//  +982  .FTI record length      2  u16
//  +984  (carried)               1
//  +985  length of names         1  u8
//  +986  length of subjects      1  u8
//  +987  board packet id         9  text
//  +996  (carried)             234
// The stored lengths are written but never trusted: every size is fixed.
class InfHeader : public Record<InfHeader, 1230> {
public:
    static constexpr std::size_t kVersion = 0;
    static constexpr std::size_t kReaderFiles = 1;
    static constexpr std::size_t kReaderFileCount = 5;
    static constexpr std::size_t kReaderFileWidth = 13;
    static constexpr std::size_t kRegistration = 66;
    static constexpr std::size_t kRegistrationWidth = 9;
    static constexpr std::size_t kArchiveType = 75;
    static constexpr std::size_t kLoginName = 76;
    static constexpr std::size_t kAliasName = 119;
    static constexpr std::size_t kNameWidth = 43;
    static constexpr std::size_t kPassword = 162;
    static constexpr std::size_t kPasswordWidth = 21;
    static constexpr std::size_t kPasswordUse = 183;
    static constexpr std::size_t kZone = 184;
    static constexpr std::size_t kNet = 186;
    static constexpr std::size_t kNode = 188;
    static constexpr std::size_t kPoint = 190;
    static constexpr std::size_t kSysopName = 192;
    static constexpr std::size_t kSysopNameWidth = 41;
    static constexpr std::size_t kSystemName = 235;
    static constexpr std::size_t kSystemNameWidth = 65;
    static constexpr std::size_t kQwkFlag = 301;
    static constexpr std::size_t kUserFlags = 307;
    static constexpr std::size_t kKeywords = 309;
    static constexpr std::size_t kFilters = 519;
    static constexpr std::size_t kKeywordCount = 10;
    static constexpr std::size_t kKeywordWidth = 21;
    static constexpr std::size_t kMacros = 729;
    static constexpr std::size_t kMacroCount = 3;
    static constexpr std::size_t kMacroWidth = 80;
    static constexpr std::size_t kHeaderLength = 976;
    static constexpr std::size_t kAreaRecordLength = 978;
    static constexpr std::size_t kMixRecordLength = 980;
    static constexpr std::size_t kFtiRecordLength = 982;
    static constexpr std::size_t kNameLength = 985;
    static constexpr std::size_t kSubjectLength = 986;
    static constexpr std::size_t kBoardId = 987;
    static constexpr std::size_t kBoardIdWidth = 9;

    std::uint8_t version() const { return in().u8(kVersion); }
    void setVersion(std::uint8_t v) { out().setU8(kVersion, v); }

    // index >= kReaderFileCount reads "" and writes nothing.
    std::string readerFile(std::size_t index) const;
    void setReaderFile(std::size_t index, std::string_view name);
    // The names up to the first empty one.
    std::vector<std::string> readerFiles() const;

    std::string registration() const { return in().text(kRegistration, kRegistrationWidth); }
    void setRegistration(std::string_view s) { out().setText(kRegistration, kRegistrationWidth, s); }

    std::uint8_t archiveType() const { return in().u8(kArchiveType); }
    void setArchiveType(std::uint8_t v) { out().setU8(kArchiveType, v); }

    std::string loginName() const { return in().text(kLoginName, kNameWidth); }
    void setLoginName(std::string_view s) { out().setText(kLoginName, kNameWidth, s); }
    std::string aliasName() const { return in().text(kAliasName, kNameWidth); }
    void setAliasName(std::string_view s) { out().setText(kAliasName, kNameWidth, s); }

    std::string password() const { return in().text(kPassword, kPasswordWidth); }
    void setPassword(std::string_view s) { out().setText(kPassword, kPasswordWidth, s); }
    std::uint8_t passwordUse() const { return in().u8(kPasswordUse); }
    void setPasswordUse(std::uint8_t v) { out().setU8(kPasswordUse, v); }

    std::uint16_t zone() const { return in().u16(kZone); }
    void setZone(std::uint16_t v) { out().setU16(kZone, v); }
    std::uint16_t net() const { return in().u16(kNet); }
    void setNet(std::uint16_t v) { out().setU16(kNet, v); }
    std::uint16_t node() const { return in().u16(kNode); }
    void setNode(std::uint16_t v) { out().setU16(kNode, v); }
    std::uint16_t point() const { return in().u16(kPoint); }
    void setPoint(std::uint16_t v) { out().setU16(kPoint, v); }

    std::string sysopName() const { return in().text(kSysopName, kSysopNameWidth); }
    void setSysopName(std::string_view s) { out().setText(kSysopName, kSysopNameWidth, s); }
    std::string systemName() const { return in().text(kSystemName, kSystemNameWidth); }
    void setSystemName(std::string_view s) { out().setText(kSystemName, kSystemNameWidth, s); }

    // 0: a Blue Wave packet; 1: made by the QWK conversion.
    std::uint8_t qwkFlag() const { return in().u8(kQwkFlag); }
    void setQwkFlag(std::uint8_t v) { out().setU8(kQwkFlag, v); }

    std::uint16_t userFlags() const { return in().u16(kUserFlags); }
    void setUserFlags(std::uint16_t v) { out().setU16(kUserFlags, v); }

    // index >= the count reads "" and writes nothing.
    std::string keyword(std::size_t index) const;
    void setKeyword(std::size_t index, std::string_view s);
    std::string filter(std::size_t index) const;
    void setFilter(std::size_t index, std::string_view s);
    std::string macro(std::size_t index) const;
    void setMacro(std::size_t index, std::string_view s);

    std::uint16_t headerLength() const { return in().u16(kHeaderLength); }
    void setHeaderLength(std::uint16_t v) { out().setU16(kHeaderLength, v); }
    std::uint16_t areaRecordLength() const { return in().u16(kAreaRecordLength); }
    void setAreaRecordLength(std::uint16_t v) { out().setU16(kAreaRecordLength, v); }
    std::uint16_t mixRecordLength() const { return in().u16(kMixRecordLength); }
    void setMixRecordLength(std::uint16_t v) { out().setU16(kMixRecordLength, v); }
    std::uint16_t ftiRecordLength() const { return in().u16(kFtiRecordLength); }
    void setFtiRecordLength(std::uint16_t v) { out().setU16(kFtiRecordLength, v); }
    std::uint8_t nameLength() const { return in().u8(kNameLength); }
    void setNameLength(std::uint8_t v) { out().setU8(kNameLength, v); }
    std::uint8_t subjectLength() const { return in().u8(kSubjectLength); }
    void setSubjectLength(std::uint8_t v) { out().setU8(kSubjectLength, v); }

    // The board's own packet id (the QWK BBS id after a conversion).
    std::string boardId() const { return in().text(kBoardId, kBoardIdWidth); }
    void setBoardId(std::string_view s) { out().setText(kBoardId, kBoardIdWidth, s); }

    // Writes the four record lengths with the fixed sizes this program uses.
    void setStandardLengths();
};
static_assert(InfHeader::kSize == 1230);
static_assert(InfHeader::kBoardId + InfHeader::kBoardIdWidth <= InfHeader::kSize);
static_assert(InfHeader::kMacros + InfHeader::kMacroCount * InfHeader::kMacroWidth <=
              InfHeader::kHeaderLength);

// Area flags of an .INF area record; other bits are carried.
namespace area_flag {
inline constexpr std::uint16_t kActive = 0x0001;    // the user takes this area
inline constexpr std::uint16_t kAlias = 0x0002;     // post under the alias name
inline constexpr std::uint16_t kNetmail = 0x0010;
inline constexpr std::uint16_t kPost = 0x0020;      // the user may write here (converted QWK areas)
inline constexpr std::uint16_t kNoPrivate = 0x0040; // private messages not allowed
inline constexpr std::uint16_t kNoPublic = 0x0080;  // public messages not allowed
} // namespace area_flag

// .INF area record, 80 bytes (from byte 1230 of the .INF to its end)
//   +0  area number    6  text, the key shared with .MIX
//   +6  echo tag      21  text
//  +27  area title    50  text
//  +77  area flags     2  u16 (area_flag)
//  +79  network type   1  u8
class InfArea : public Record<InfArea, 80> {
public:
    static constexpr std::size_t kAreaNumber = 0;
    static constexpr std::size_t kAreaNumberWidth = 6;
    static constexpr std::size_t kEchoTag = 6;
    static constexpr std::size_t kEchoTagWidth = 21;
    static constexpr std::size_t kTitle = 27;
    static constexpr std::size_t kTitleWidth = 50;
    static constexpr std::size_t kFlags = 77;
    static constexpr std::size_t kNetworkType = 79;

    std::string areaNumber() const { return in().text(kAreaNumber, kAreaNumberWidth); }
    void setAreaNumber(std::string_view s) { out().setText(kAreaNumber, kAreaNumberWidth, s); }
    std::string echoTag() const { return in().text(kEchoTag, kEchoTagWidth); }
    void setEchoTag(std::string_view s) { out().setText(kEchoTag, kEchoTagWidth, s); }
    std::string title() const { return in().text(kTitle, kTitleWidth); }
    void setTitle(std::string_view s) { out().setText(kTitle, kTitleWidth, s); }
    std::uint16_t flags() const { return in().u16(kFlags); }
    void setFlags(std::uint16_t v) { out().setU16(kFlags, v); }
    std::uint8_t networkType() const { return in().u8(kNetworkType); }
    void setNetworkType(std::uint8_t v) { out().setU8(kNetworkType, v); }
};
static_assert(InfArea::kSize == 80);
static_assert(InfArea::kNetworkType + 1 == InfArea::kSize);

// .MIX record, 14 bytes (one per area with messages in the packet)
//   +0  area number    6  text, as in the area record
//   +6  total          2  u16
//   +8  personal       2  u16 (messages to the user)
//  +10  FTI offset     4  u32 (the area's first .FTI record; the rest follow)
class MixRecord : public Record<MixRecord, 14> {
public:
    static constexpr std::size_t kAreaNumber = 0;
    static constexpr std::size_t kAreaNumberWidth = 6;
    static constexpr std::size_t kTotal = 6;
    static constexpr std::size_t kPersonal = 8;
    static constexpr std::size_t kFtiOffset = 10;

    std::string areaNumber() const { return in().text(kAreaNumber, kAreaNumberWidth); }
    void setAreaNumber(std::string_view s) { out().setText(kAreaNumber, kAreaNumberWidth, s); }
    std::uint16_t total() const { return in().u16(kTotal); }
    void setTotal(std::uint16_t v) { out().setU16(kTotal, v); }
    std::uint16_t personal() const { return in().u16(kPersonal); }
    void setPersonal(std::uint16_t v) { out().setU16(kPersonal, v); }
    std::uint32_t ftiOffset() const { return in().u32(kFtiOffset); }
    void setFtiOffset(std::uint32_t v) { out().setU32(kFtiOffset, v); }
};
static_assert(MixRecord::kSize == 14);
static_assert(MixRecord::kFtiOffset + 4 == MixRecord::kSize);

// Message flags of an .FTI record; other bits are carried.
namespace fti_flag {
inline constexpr std::uint16_t kPrivate = 0x0001;
inline constexpr std::uint16_t kCrash = 0x0002;
inline constexpr std::uint16_t kReceived = 0x0004;
} // namespace fti_flag

// .FTI record, 186 bytes (one per message, grouped by area)
//    +0  from          36  text
//   +36  to            36  text
//   +72  subject       72  text
//  +144  date/time     20  text, as the board wrote it
//  +164  msg number     2  u16
//  +166  reply-to       2  u16 (the message this one answers)
//  +168  reply-at       2  u16 (its first answer)
//  +170  text offset    4  u32 (in .DAT, or Messages.Dat after a conversion)
//  +174  text length    4  u32
//  +178  flags          2  u16 (fti_flag)
//  +180  origin zone    2  u16
//  +182  origin net     2  u16
//  +184  origin node    2  u16
class FtiRecord : public Record<FtiRecord, 186> {
public:
    static constexpr std::size_t kFrom = 0;
    static constexpr std::size_t kFromWidth = 36;
    static constexpr std::size_t kTo = 36;
    static constexpr std::size_t kToWidth = 36;
    static constexpr std::size_t kSubject = 72;
    static constexpr std::size_t kSubjectWidth = 72;
    static constexpr std::size_t kDate = 144;
    static constexpr std::size_t kDateWidth = 20;
    static constexpr std::size_t kMsgNumber = 164;
    static constexpr std::size_t kReplyTo = 166;
    static constexpr std::size_t kReplyAt = 168;
    static constexpr std::size_t kTextOffset = 170;
    static constexpr std::size_t kTextLength = 174;
    static constexpr std::size_t kFlags = 178;
    static constexpr std::size_t kOrigZone = 180;
    static constexpr std::size_t kOrigNet = 182;
    static constexpr std::size_t kOrigNode = 184;

    std::string from() const { return in().text(kFrom, kFromWidth); }
    void setFrom(std::string_view s) { out().setText(kFrom, kFromWidth, s); }
    std::string to() const { return in().text(kTo, kToWidth); }
    void setTo(std::string_view s) { out().setText(kTo, kToWidth, s); }
    std::string subject() const { return in().text(kSubject, kSubjectWidth); }
    void setSubject(std::string_view s) { out().setText(kSubject, kSubjectWidth, s); }
    std::string date() const { return in().text(kDate, kDateWidth); }
    void setDate(std::string_view s) { out().setText(kDate, kDateWidth, s); }
    // The text fields in the record's own bytes, for lists of many records.
    std::string_view fromView() const { return in().textView(kFrom, kFromWidth); }
    std::string_view toView() const { return in().textView(kTo, kToWidth); }
    std::string_view subjectView() const { return in().textView(kSubject, kSubjectWidth); }

    std::uint16_t msgNumber() const { return in().u16(kMsgNumber); }
    void setMsgNumber(std::uint16_t v) { out().setU16(kMsgNumber, v); }
    std::uint16_t replyTo() const { return in().u16(kReplyTo); }
    void setReplyTo(std::uint16_t v) { out().setU16(kReplyTo, v); }
    std::uint16_t replyAt() const { return in().u16(kReplyAt); }
    void setReplyAt(std::uint16_t v) { out().setU16(kReplyAt, v); }
    std::uint32_t textOffset() const { return in().u32(kTextOffset); }
    void setTextOffset(std::uint32_t v) { out().setU32(kTextOffset, v); }
    std::uint32_t textLength() const { return in().u32(kTextLength); }
    void setTextLength(std::uint32_t v) { out().setU32(kTextLength, v); }
    std::uint16_t flags() const { return in().u16(kFlags); }
    void setFlags(std::uint16_t v) { out().setU16(kFlags, v); }
    std::uint16_t origZone() const { return in().u16(kOrigZone); }
    void setOrigZone(std::uint16_t v) { out().setU16(kOrigZone, v); }
    std::uint16_t origNet() const { return in().u16(kOrigNet); }
    void setOrigNet(std::uint16_t v) { out().setU16(kOrigNet, v); }
    std::uint16_t origNode() const { return in().u16(kOrigNode); }
    void setOrigNode(std::uint16_t v) { out().setU16(kOrigNode, v); }

    // Zeroes the last byte of from, to, subject and date, as the display
    // does, so a field a board filled to the brim ends inside its width.
    void terminateTexts();
};
static_assert(FtiRecord::kSize == 186);
static_assert(FtiRecord::kOrigNode + 2 == FtiRecord::kSize);

// Status bits of an .XTI record.
namespace xti_flag {
inline constexpr std::uint8_t kRead = 0x01;
inline constexpr std::uint8_t kReplied = 0x02;
} // namespace xti_flag

// .XTI record, 2 bytes (record n belongs to global message number n)
//  +0  status bits   1  u8 (xti_flag)
//  +1  (carried)     1
class XtiRecord : public Record<XtiRecord, 2> {
public:
    static constexpr std::size_t kStatus = 0;

    std::uint8_t status() const { return in().u8(kStatus); }
    void setStatus(std::uint8_t v) { out().setU8(kStatus, v); }
};
static_assert(XtiRecord::kSize == 2);

// Personal.Idx entry, 4 bytes
//  +0  FTI offset   4  u32 (a message to the user)
class PersonalIdxEntry : public Record<PersonalIdxEntry, 4> {
public:
    static constexpr std::size_t kFtiOffset = 0;

    std::uint32_t ftiOffset() const { return in().u32(kFtiOffset); }
    void setFtiOffset(std::uint32_t v) { out().setU32(kFtiOffset, v); }
};
static_assert(PersonalIdxEntry::kSize == 4);

// A message's global number is its .FTI byte offset over the record size.
constexpr std::uint32_t globalMessageNumber(std::uint64_t ftiOffset) noexcept
{
    return static_cast<std::uint32_t>(ftiOffset / FtiRecord::kSize);
}
constexpr std::uint64_t ftiOffsetOf(std::uint32_t globalNumber) noexcept
{
    return static_cast<std::uint64_t>(globalNumber) * FtiRecord::kSize;
}

} // namespace tarvelo::bluewave
