/*
 * Builds the reply file as one string of 128-byte blocks and writes it in a single call, and
 * parses such a file back into messages. writeQwkReplies reads each reply's text, joins
 * qwkeLinesFor and qwkText into a body, sizes it with qwkBlockCount and only then makes the
 * header, which has to carry that size. readQwkReplies uses the stored count to step from one
 * header to the next, so count and padding must agree or the messages after a wrong one are
 * misread. No state is kept between calls.
 */
#include "upload/qwk_replies.h"

#include <algorithm>
#include <cstdio>

#include "upload/file_io.h"
#include "upload/messages.h"
#include "upload/upl_file.h"

namespace tarvelo::upload {

namespace fs = std::filesystem;

namespace {

std::string upperCase(std::string text)
{
    // Only the ASCII letters change: the result does not depend on the locale, and bytes above 127
    // pass through as they are.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Leading blanks, then digits; what follows them is ignored.
std::uint64_t leadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Stays 0 when no digit follows the blanks, which readQwkReplies takes as the end of the list.
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The limit is tested after each digit, so value is at most UINT32_MAX before the next
        // multiplication and the 64-bit sum cannot wrap, however long the run of digits.
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    return value;
}

void appendPieces(std::string& out, std::string_view line)
{
    // The loop below does not run for an empty line; without this branch blank lines would vanish
    // from the reply.
    if (line.empty()) {
        out.push_back(kQwkLineEnd);
        return;
    }
    // A line of 200 characters gives pieces of 99, 99 and 2. One of exactly 99 gives a single
    // piece, with no empty one after it.
    for (std::size_t at = 0; at < line.size(); at += kQwkPieceLength) {
        out.append(line.substr(at, kQwkPieceLength));
        out.push_back(kQwkLineEnd);
    }
}

std::string blockZero(std::string_view packetId)
{
    std::string block(kQwkBlock, ' ');
    // Overwrites as many blanks as it inserts, so the block stays 128 bytes long; a longer id is
    // cut.
    block.replace(0, std::min(packetId.size(), kQwkBlock), packetId.substr(0, kQwkBlock));
    return block;
}

} // namespace

std::string qwkText(std::string_view fileBytes)
{
    std::string out;
    std::size_t start = 0;
    while (start < fileBytes.size()) {
        const std::size_t lf = fileBytes.find('\n', start);
        if (lf == std::string_view::npos) {
            appendPieces(out, fileBytes.substr(start));
            break;
        }
        std::size_t end = lf;
        // At most one CR is dropped. The test of end against start keeps an LF at offset 0 from
        // reading the byte before the text.
        if (end > start && fileBytes[end - 1] == '\r')
            --end;
        appendPieces(out, fileBytes.substr(start, end - start));
        start = lf + 1;
    }
    return out;
}

std::uint32_t qwkBlockCount(std::size_t textLength)
{
    // 300 bytes give 300 / 128 + 2 = 4: the header and three text blocks. An empty text gives 2,
    // so at least one text block follows each header.
    return static_cast<std::uint32_t>(textLength / kQwkBlock + 2);
}

QwkHeader makeQwkHeader(const UplRecord& reply, const std::tm& local, std::uint32_t blockCount,
                        std::uint16_t logicalNumber)
{
    QwkHeader h = QwkHeader::blank();
    h.setStatus(reply.isPrivate() ? '*' : ' ');
    const std::string tag = reply.echoTag();
    h.setField(QwkHeader::kConferenceText, QwkHeader::kConferenceTextWidth, tag);

    char text[64];
    // Two digits of the year: "years since 1900" would give "126" and spill
    // into the time field.
    const int year = ((local.tm_year % 100) + 100) % 100;
    // tm_mon counts from 0, hence the added 1: 5 March 2024 becomes 03-05-24.
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", local.tm_mon + 1, local.tm_mday, year);
    h.setField(QwkHeader::kDate, QwkHeader::kDateWidth, text);
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    h.setField(QwkHeader::kTime, QwkHeader::kTimeWidth, text);

    h.setField(QwkHeader::kTo, QwkHeader::kNameWidth, upperCase(reply.to()));
    h.setField(QwkHeader::kFrom, QwkHeader::kNameWidth, upperCase(reply.from()));
    h.setField(QwkHeader::kSubject, QwkHeader::kNameWidth, reply.subject());

    // The board threads the reply by this; the whole number, since boards
    // count past 65535. A number too long for the field is left out.
    if (reply.replyTo() != 0) {
        // Formatted in full before its width is checked, because a number cut to fit would point
        // to a different message.
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(reply.replyTo()));
        if (std::string_view(text).size() <= QwkHeader::kReferenceWidth)
            h.setField(QwkHeader::kReference, QwkHeader::kReferenceWidth, text);
    }

    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(blockCount));
    h.setField(QwkHeader::kBlockCount, QwkHeader::kBlockCountWidth, text);
    h.setActive((reply.msgAttr() & msg_attr::kInactive) ? QwkHeader::kInactiveFlag
                                                        : QwkHeader::kActiveFlag);
    // The number is taken from the digits the tag begins with, low 16 bits only: "12" gives 12,
    // "70000" gives 4464, and a tag that starts with a letter gives 0.
    h.setConference(static_cast<std::uint16_t>(leadingNumber(tag) & 0xFFFFu));
    h.setLogicalNumber(logicalNumber);
    return h;
}

std::string qwkeLinesFor(const UplRecord& reply)
{
    std::string lines;
    const std::string to = reply.to();
    const std::string subject = reply.subject();
    // A name of exactly kNameWidth still fits and adds no line. These lines bypass appendPieces,
    // so a long one is not split.
    if (to.size() > QwkHeader::kNameWidth)
        lines += "To: " + upperCase(to) + kQwkLineEnd;
    if (subject.size() > QwkHeader::kNameWidth)
        lines += "Subject: " + subject + kQwkLineEnd;
    return lines.empty() ? lines : lines + kQwkLineEnd;
}

bool writeQwkReplies(const fs::path& replyDir, std::string_view packetId,
                     platform::Prompter& prompter, const LocalTime& localTime)
{
    const fs::path upl = replyDirFile(replyDir, packetId, ext::Upl);
    const bool haveUpl = readUplHeader(upl).has_value();

    // Block 0 is there before any reply is looked at, so the file holds it even when no reply
    // qualifies.
    std::string msg = blockZero(packetId);
    std::uint16_t logicalNumber = 1;
    for (const UplRecord& reply : haveUpl ? readReplies(upl) : std::vector<UplRecord>{}) {
        // A text that is found but cannot be read is treated like a missing one: the reply is
        // skipped before logicalNumber moves on.
        const auto textFile = findReplyText(replyDir, reply);
        const auto bytes = textFile ? io::readAll(*textFile) : std::nullopt;
        if (!bytes)
            continue;
        // The QWKE lines count as text, so the size is taken from the joined body.
        const std::string body = qwkeLinesFor(reply) + qwkText(*bytes);
        const std::uint32_t blocks = qwkBlockCount(body.size());
        const QwkHeader header =
            makeQwkHeader(reply, toLocal(localTime, reply.date()), blocks, logicalNumber);
        msg += io::bytesOf(header);
        msg += body;
        // Fills the body up to its counted blocks: 300 bytes in 4 blocks need 3 * 128 - 300 = 84
        // blanks. The count leaves room for 1 to 128 of them, so the subtraction does not go below
        // zero.
        msg.append(static_cast<std::size_t>(blocks - 1) * kQwkBlock - body.size(), ' ');
        ++logicalNumber;
    }

    // Written before the missing .UPL is reported, so that case still leaves a file holding block
    // 0 alone. If the write fails as well, only the write failure is told.
    if (!io::writeAll(replyDirFile(replyDir, packetId, ext::Msg), msg)) {
        prompter.tell(std::string(text::CantCreateMsgFile));
        return false;
    }
    if (!haveUpl) {
        prompter.tell(std::string(text::CantFindReplyFile));
        return false;
    }
    return true;
}

std::uint32_t blockCountOf(const QwkHeader& header)
{
    return static_cast<std::uint32_t>(
        leadingNumber(header.field(QwkHeader::kBlockCount, QwkHeader::kBlockCountWidth)));
}

std::optional<std::vector<QwkMessage>> readQwkReplies(const fs::path& msg)
{
    const auto bytes = io::readAll(io::writeTarget(msg));
    if (!bytes)
        return std::nullopt;
    const std::string_view all(*bytes);
    std::vector<QwkMessage> messages;
    std::size_t at = kQwkBlock;
    // The first test guards the unsigned subtraction in the second: a file of 50 bytes would
    // otherwise wrap around. Such a file gives an empty list, not nullopt.
    while (at < all.size() && all.size() - at >= kQwkBlock) {
        QwkMessage m;
        m.header = io::recordFrom<QwkHeader>(all.substr(at, kQwkBlock));
        at += kQwkBlock;
        const std::uint32_t blocks = blockCountOf(m.header);
        // Also keeps blocks - 1 below from wrapping; a count of 1 is valid and gives an empty
        // text.
        if (blocks < 1)
            break;
        // Widened to 64 bits because a large count times 128 does not fit in 32.
        const std::uint64_t textLength = static_cast<std::uint64_t>(blocks - 1) * kQwkBlock;
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(textLength, all.size() - at));
        m.text = std::string(all.substr(at, take));
        at += take;
        messages.push_back(std::move(m));
    }
    return messages;
}

} // namespace tarvelo::upload
