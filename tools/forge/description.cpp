/*
 * Turns the text form of a packet description into a Packet. The parser splits the input into
 * lines and reads them in order, sending each statement to one of two handlers depending on
 * whether a message is open; blocks of text take further lines from the same position. Order
 * matters, since defaults such as the area, number and date of a message come from what was read
 * before it. The first error throws with its line number, and reading from a file puts the file's
 * name in front.
 */
#include "forge_internal.h"

#include "platform/cp437.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace tarvelo::forge {
namespace {

// This text is only handed out and nothing ties it to the parser, so a statement changed in one
// has to be changed in the other by hand.
constexpr std::string_view kFormatHelp = R"(Description format: one statement a line; blank lines and lines starting
with '#' are skipped, blanks around a value dropped (\x20 keeps one in a
text). UTF-8 lines become CP437 (no CP437 form: '?'); a line that is not
UTF-8 is taken as CP437 bytes.

Packet:
  kind bluewave|qwk            default bluewave
  id DEMO                      packet id (Blue Wave) or BBS id (QWK)
  board NAME / sysop NAME / login NAME / alias NAME
  address 1:234/56[.7]         the board's network address
  city TEXT / phone TEXT       QWK CONTROL.DAT lines 2 and 3
  date 2024-03-17 21:05[:00]   packet date, default message date, zip time
  welcome NAME / news NAME / goodbye NAME    reader files 1 to 3
  reader NAME                  next Blue Wave reader file (5 at most)
  version N                    .INF packet version (default 3)

Areas, in the board's order:
  area NUMBER | TAG | TITLE [| FLAGS]
    FLAGS: scan alias netmail noprivate nopublic none, or numbers (0x20);
    default scan. QWK: NUMBER is the conference number, TAG unused.
  nettype N                    network type byte of the last area

Messages: "message" opens one, "end" closes it. Inside:
  area NUMBER                  default: as the message before, else the first
  from / to / subject TEXT
  date 2024-03-10 09:30[:00]   default: the packet date
  rawdate TEXT                 written as it stands (QWK: MM-DD-YYHH:MM)
  number N                     default: the area's previous number + 1
  reply-to N / reply-at N      reply-at default: the first answer in the packet
  flags private crash received NUMBER...
  status C                     QWK status character (default from the flags)
  origin 1:234/5               Blue Wave origin address
  lineends native|crlf|lf|cr|raw   native: CR LF (Blue Wave), 0xE3 (QWK)
  text ONE LINE                escapes \n \r \t \e \xHH \\ ; no line end added
  text <<EOT [escapes]         lines up to "EOT", each with a line end
  (several text statements append)

Extra files:
  file NAME <<EOT [escapes] [lf]   lines up to "EOT", CR LF ends (LF: lf)
  file NAME @PATH                  a file's bytes, PATH relative to the
                                   description
)";

// Returns a view into s, so the characters behind it must outlive the result. A CR is dropped only
// at the end, where a CR LF line would leave one.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Gives at least one field, even for an empty string, so callers may use front() without a check.
// Empty fields are kept: "a||b" split at '|' gives "a", "" and "b". The results are views into s.
std::vector<std::string_view> splitFields(std::string_view s, char sep)
{
    std::vector<std::string_view> out;
    for (;;) {
        const auto at = s.find(sep);
        out.push_back(trim(s.substr(0, at)));
        if (at == std::string_view::npos)
            return out;
        s.remove_prefix(at + 1);
    }
}

// Serves for one run only, since run() moves the finished packet out. It keeps views into the text
// it was given, which must stay alive until then.
class Parser {
public:
    Parser(std::string_view text, std::filesystem::path baseDir) : baseDir_(std::move(baseDir))
    {
        std::size_t start = 0;
        // The test is <= so that text after the last line break counts as a line even when it is
        // empty: "a\n" gives "a" and "".
        while (start <= text.size()) {
            const auto end = text.find('\n', start);
            std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
            // Removing the CR here keeps it out of block lines too, which are copied without
            // trimming.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines_.push_back(line);
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }

    // A message marked utf8 keeps its lines as UTF-8 bytes.
    std::string lineAt(std::size_t i) const
    {
        // Conversion waits until a line is read, because only then is it known whether the open
        // message is marked utf8. The mark therefore works on the lines after it; a subject given
        // before it has already been converted.
        return message_ && message_->utf8 ? std::string(lines_[i]) : platform::userTextToCp437(lines_[i]);
    }

    Packet run()
    {
        // The loop header does not advance next_, because a block read inside a statement moves it
        // further than one line.
        for (next_ = 0; next_ < lines_.size();) {
            lineNo_ = next_ + 1;
            // The statement, keyword and value below are views into this string, so it has to live
            // until the handler returns.
            const std::string line = lineAt(next_++);
            const std::string_view statement = trim(line);
            if (statement.empty() || statement.front() == '#')
                continue;
            const auto blank = statement.find_first_of(" \t");
            const std::string_view keyword = statement.substr(0, blank);
            const std::string_view value =
                blank == std::string_view::npos ? std::string_view{} : trim(statement.substr(blank));
            // The same keyword can mean different things to the two handlers: "area" declares an
            // area outside a message and chooses one inside.
            if (message_)
                messageStatement(keyword, value);
            else
                packetStatement(keyword, value);
        }
        if (message_) {
            // Points the error at the line that opened the message instead of the last line of the
            // input.
            lineNo_ = messageLine_;
            fail("message not closed with \"end\"");
        }
        return std::move(packet_);
    }

private:
    // Reports lineNo_ as it stands, so whoever moves through the lines must keep it at the
    // statement being read. It never returns, and the callers rely on that to go on without a
    // return of their own.
    [[noreturn]] void fail(const std::string& why) const
    {
        throw std::runtime_error("line " + std::to_string(lineNo_) + ": " + why);
    }

    void packetStatement(std::string_view key, std::string_view value)
    {
        const std::string text(value);
        if (key == "kind") {
            if (value == "bluewave")
                packet_.kind = Kind::BlueWave;
            else if (value == "qwk")
                packet_.kind = Kind::Qwk;
            else
                fail("kind is bluewave or qwk");
        } else if (key == "id") {
            packet_.id = text;
        } else if (key == "board") {
            packet_.board = text;
        } else if (key == "sysop") {
            packet_.sysop = text;
        } else if (key == "login") {
            packet_.login = text;
        } else if (key == "alias") {
            packet_.alias = text;
        } else if (key == "address") {
            packet_.address = address(value);
        } else if (key == "city") {
            packet_.city = text;
        } else if (key == "phone") {
            packet_.phone = text;
        } else if (key == "date") {
            packet_.date = dateTime(value);
        } else if (key == "welcome" || key == "news" || key == "goodbye") {
            // Skipped slots are filled with empty names, so "goodbye X" alone gives "", "" and X.
            // A "reader" line after that appends behind them and becomes the fourth file.
            const std::size_t slot = key == "welcome" ? 0 : key == "news" ? 1 : 2;
            if (packet_.readerFiles.size() <= slot)
                packet_.readerFiles.resize(slot + 1);
            packet_.readerFiles[slot] = text;
        } else if (key == "reader") {
            if (packet_.readerFiles.size() >= 5)
                fail("at most 5 reader files");
            packet_.readerFiles.push_back(text);
        } else if (key == "version") {
            // The limit of 255 makes the cast lossless.
            packet_.version = static_cast<std::uint8_t>(number(value, 255));
        } else if (key == "longheaders") {
            if (value == "cut")
                packet_.longHeaders = LongHeaders::Cut;
            else if (value == "headers")
                packet_.longHeaders = LongHeaders::HeadersDat;
            else if (value == "qwke")
                packet_.longHeaders = LongHeaders::Qwke;
            else if (value == "both")
                packet_.longHeaders = LongHeaders::Both;
            else
                fail("longheaders takes cut, headers, qwke or both");
        } else if (key == "area") {
            area(value);
        } else if (key == "nettype") {
            if (packet_.areas.empty())
                fail("nettype before any area");
            packet_.areas.back().networkType = static_cast<std::uint8_t>(number(value, 255));
        } else if (key == "message") {
            message_ = Message{};
            // The packet's date is copied at this moment, so a "date" statement further down does
            // not reach messages already opened.
            message_->date = packet_.date;
            messageLine_ = lineNo_;
        } else if (key == "file") {
            file(value);
        } else {
            fail("unknown statement \"" + std::string(key) + "\"");
        }
    }

    void messageStatement(std::string_view key, std::string_view value)
    {
        // The reference is good only while the message is open. "end" empties message_, and
        // nothing may use m after that.
        Message& m = *message_;
        const std::string text(value);
        if (key == "area") {
            // Not checked here; closeMessage looks the area up once the message is complete.
            m.area = text;
        } else if (key == "from") {
            m.from = text;
        } else if (key == "to") {
            m.to = text;
        } else if (key == "subject") {
            m.subject = text;
        } else if (key == "date") {
            m.date = dateTime(value);
        } else if (key == "rawdate") {
            // Values arrive trimmed, so an escape such as \x20 is the way to keep a blank at
            // either end.
            m.rawDate = unescape(value);
        } else if (key == "number") {
            m.number = number(value, 0xFFFFFFFFu);
            // Kept apart from the number itself, because 0 may be given on purpose and must not be
            // taken for "none given".
            numberGiven_ = true;
        } else if (key == "reply-to") {
            m.replyTo = number(value, 0xFFFFFFFFu);
        } else if (key == "reply-at") {
            m.replyAt = number(value, 0xFFFFFFFFu);
        } else if (key == "flags") {
            m.flags = flags(value, {{"private", kMsgPrivate}, {"crash", kMsgCrash}, {"received", kMsgReceived}});
        } else if (key == "status") {
            // A blank status would have been trimmed away, so it is written \x20, which unescapes
            // to the one character wanted.
            const std::string status = unescape(value);
            if (status.size() != 1)
                fail("status is one character");
            m.qwkStatus = status[0];
        } else if (key == "origin") {
            m.origin = address(value);
        } else if (key == "lineends") {
            m.lineEnd = lineEnd(value);
        } else if (key == "utf8") {
            m.utf8 = true;
        } else if (key == "text") {
            // Block lines are stored with plain LF whatever the "lineends" statement says. Each
            // text statement adds to the message, so short lines and blocks can be mixed.
            if (value.starts_with("<<"))
                m.text += block(value, "\n");
            else
                m.text += unescape(value);
        } else if (key == "end") {
            closeMessage();
        } else {
            fail("unknown message statement \"" + std::string(key) + "\"");
        }
    }

    void closeMessage()
    {
        // The message is moved out and message_ emptied first, which sends the following lines
        // back to the packet statements.
        Message m = std::move(*message_);
        message_.reset();
        // A message without an area goes where the one before it went, and the first message goes
        // to the first area declared.
        if (m.area.empty()) {
            if (!lastArea_.empty())
                m.area = lastArea_;
            else if (!packet_.areas.empty())
                m.area = packet_.areas.front().number;
            else
                fail("message before any area");
        }
        // Areas are compared as text, so "01" and "1" are different. The area has to be declared
        // before the message that uses it ends.
        const bool known = std::ranges::any_of(packet_.areas, [&](const Area& a) { return a.number == m.area; });
        if (!known)
            fail("message in area \"" + m.area + "\", which is not given above");
        // An area seen for the first time starts from 0 in the map, so its first message gets
        // number 1. After an explicit 10 the next one in that area gets 11.
        if (!numberGiven_)
            m.number = lastNumber_[m.area] + 1;
        // Cleared for the next message, which would otherwise keep the default number 0 instead of
        // counting on.
        numberGiven_ = false;
        lastNumber_[m.area] = m.number;
        lastArea_ = m.area;
        packet_.messages.push_back(std::move(m));
    }

    void area(std::string_view value)
    {
        const auto fields = splitFields(value, '|');
        // The title cannot hold a '|', since that would make another field and either be read as
        // flags or be refused here.
        if (fields.size() < 3 || fields.size() > 4)
            fail("area NUMBER | TAG | TITLE [| FLAGS]");
        Area a;
        a.number = std::string(fields[0]);
        a.tag = std::string(fields[1]);
        a.title = std::string(fields[2]);
        if (a.number.empty())
            fail("area without a number");
        // With three fields the flags keep the default that Area starts with. A fourth field
        // replaces that default entirely, and an empty one gives 0, the same as "none".
        if (fields.size() == 4)
            a.flags = flags(fields[3], {{"scan", kAreaScan},
                                        {"alias", kAreaAlias},
                                        {"netmail", kAreaNetmail},
                                        {"noprivate", kAreaNoPrivate},
                                        {"nopublic", kAreaNoPublic},
                                        {"none", 0}});
        packet_.areas.push_back(std::move(a));
    }

    void file(std::string_view value)
    {
        // The name ends at the first blank, so a file name cannot contain one.
        const auto blank = value.find(' ');
        if (blank == std::string_view::npos)
            fail("file NAME <<EOT or file NAME @PATH");
        ExtraFile f;
        f.name = std::string(value.substr(0, blank));
        const std::string_view source = trim(value.substr(blank));
        if (source.starts_with("<<")) {
            // Files get CR LF ends by default, unlike message texts; the "lf" option in the block
            // changes that.
            f.bytes = block(source, "\r\n");
        } else if (source.starts_with("@")) {
            // Joining with an absolute PATH gives that path alone, so baseDir_ matters only for
            // relative ones.
            const std::filesystem::path path = baseDir_ / std::string(source.substr(1));
            std::ifstream in(path, std::ios::binary);
            if (!in)
                fail("cannot read " + path.string());
            std::ostringstream bytes;
            // An empty file puts this stream in its failed state, but str() still gives the empty
            // string that is wanted.
            bytes << in.rdbuf();
            f.bytes = bytes.str();
        } else {
            fail("file NAME <<EOT or file NAME @PATH");
        }
        packet_.files.push_back(std::move(f));
    }

    // The lines after the statement up to the terminator, each ending in lineEnd.
    std::string block(std::string_view value, std::string_view lineEnd)
    {
        // The terminator must follow "<<" directly. In "<< EOT" the first word is empty and is
        // refused below.
        const auto words = splitFields(value.substr(2), ' ');
        const std::string terminator(words.front());
        if (terminator.empty())
            fail("<< wants a terminator word");
        bool escapes = false;
        std::string end(lineEnd);
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "escapes")
                escapes = true;
            else if (words[i] == "lf")
                end = "\n";
            else if (!words[i].empty())
                fail("unknown block option \"" + std::string(words[i]) + "\"");
        }
        // lineNo_ stays at the opening statement while lines are taken, so a bad escape inside the
        // block is reported there as well.
        const std::size_t opened = lineNo_;
        std::string out;
        // Advances the same position that run() uses, so reading goes on behind the block. Blank
        // lines and lines starting with '#' are content here, not skipped.
        for (; next_ < lines_.size(); ++next_) {
            const std::string line = lineAt(next_);
            // Blanks around the terminator are ignored, but a content line keeps its own.
            if (trim(line) == terminator) {
                // Steps over the terminator, which run() would otherwise take for a statement.
                ++next_;
                return out;
            }
            out += escapes ? unescape(line) : line;
            out += end;
        }
        lineNo_ = opened;
        fail("no line \"" + terminator + "\" ends the block");
    }

    // Replaces the escapes from left to right in one pass, so the result of one is never read as
    // the start of another. A single backslash at the very end stays as it is.
    std::string unescape(std::string_view s) const
    {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 == s.size()) {
                out += s[i];
                continue;
            }
            const char c = s[++i];
            switch (c) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'e': out += '\x1B'; break;
            case '\\': out += '\\'; break;
            case 'x': {
                unsigned byte = 0;
                const char* first = s.data() + i + 1;
                // The end is held to the string's length, so an escape cut short is never read
                // past its end. "\x4" at the end leaves one digit and fails on the length, and
                // "\x4G" fails because parsing stops before last.
                const char* last = s.data() + std::min(s.size(), i + 3);
                const auto [ptr, ec] = std::from_chars(first, last, byte, 16);
                if (ec != std::errc{} || ptr != last || last - first != 2)
                    fail("\\x wants two hex digits");
                out += static_cast<char>(byte);
                // Skips the two digits; i stands on the x, and the loop adds the last step.
                i += 2;
                break;
            }
            default: fail(std::string("unknown escape \\") + c);
            }
        }
        return out;
    }

    // Takes decimal, or hexadecimal with 0x. The whole text must be digits, so signs, blanks and
    // trailing characters are refused.
    std::uint32_t number(std::string_view s, std::uint32_t max) const
    {
        // Wider than the result, so 4294967296 is seen to be above the limit instead of wrapping
        // to 0. Values too large even for 64 bits are caught through ec.
        std::uint64_t v = 0;
        int base = 10;
        if (s.starts_with("0x") || s.starts_with("0X")) {
            base = 16;
            s.remove_prefix(2);
        }
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
        // The prefix is already gone here, so "0x" alone counts as empty and is refused.
        if (s.empty() || ec != std::errc{} || ptr != s.data() + s.size() || v > max)
            fail("\"" + std::string(s) + "\" is not a number up to " + std::to_string(max));
        return static_cast<std::uint32_t>(v);
    }

    // Words and numbers may be mixed and are joined with OR, so their order does not matter and
    // repeats do no harm.
    std::uint16_t flags(std::string_view s, const std::map<std::string_view, std::uint16_t>& words) const
    {
        std::uint16_t out = 0;
        for (std::string_view word : splitFields(s, ' ')) {
            // Several blanks in a row give empty words, which mean nothing here.
            if (word.empty())
                continue;
            const auto found = words.find(word);
            if (found != words.end())
                out |= found->second;
            else if (word.front() >= '0' && word.front() <= '9')
                out |= static_cast<std::uint16_t>(number(word, 0xFFFF));
            else
                fail("unknown flag \"" + std::string(word) + "\"");
        }
        return out;
    }

    Address address(std::string_view s) const
    {
        // zone:net/node[.point]
        Address a;
        const auto colon = s.find(':');
        const auto slash = s.find('/');
        if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
            fail("address is zone:net/node[.point]");
        // The search starts at the slash, so a dot further left is not taken for the point;
        // number() refuses it as part of the zone or net.
        const auto dot = s.find('.', slash);
        a.zone = static_cast<std::uint16_t>(number(s.substr(0, colon), 0xFFFF));
        a.net = static_cast<std::uint16_t>(number(s.substr(colon + 1, slash - colon - 1), 0xFFFF));
        // For "1:234/56.7" the slash is at 5 and the dot at 8, so the node is the 8 - 5 - 1 = 2
        // characters "56". Without a dot the rest of the text is the node and the point keeps its
        // default.
        a.node = static_cast<std::uint16_t>(number(s.substr(slash + 1, dot == s.npos ? dot : dot - slash - 1), 0xFFFF));
        if (dot != std::string_view::npos)
            a.point = static_cast<std::uint16_t>(number(s.substr(dot + 1), 0xFFFF));
        return a;
    }

    DateTime dateTime(std::string_view s) const
    {
        // YYYY-MM-DD HH:MM[:SS]
        const auto parts = splitFields(s, ' ');
        // Exactly one blank may stand between date and time, since a second one makes an empty
        // part in the middle.
        if (parts.size() != 2)
            fail("date is YYYY-MM-DD HH:MM[:SS]");
        const auto ymd = splitFields(parts[0], '-');
        const auto hms = splitFields(parts[1], ':');
        if (ymd.size() != 3 || hms.size() < 2 || hms.size() > 3)
            fail("date is YYYY-MM-DD HH:MM[:SS]");
        DateTime d;
        d.year = static_cast<int>(number(ymd[0], 9999));
        d.month = static_cast<int>(number(ymd[1], 12));
        d.day = static_cast<int>(number(ymd[2], 31));
        d.hour = static_cast<int>(number(hms[0], 23));
        d.minute = static_cast<int>(number(hms[1], 59));
        d.second = hms.size() == 3 ? static_cast<int>(number(hms[2], 59)) : 0;
        // The limits above bound only the top of each range, so zero has to be refused here.
        if (d.month == 0 || d.day == 0)
            fail("date is YYYY-MM-DD HH:MM[:SS]");
        return d;
    }

    LineEnd lineEnd(std::string_view s) const
    {
        // Built at the first call and kept for later ones. The names match only in lower case.
        static const std::map<std::string_view, LineEnd> kNames = {
            {"native", LineEnd::Native}, {"crlf", LineEnd::CrLf}, {"lf", LineEnd::Lf},
            {"cr", LineEnd::Cr},         {"raw", LineEnd::Raw},
        };
        const auto found = kNames.find(s);
        if (found == kNames.end())
            fail("lineends is native, crlf, lf, cr or raw");
        return found->second;
    }

    std::filesystem::path baseDir_;
    // Views into the caller's text, without line breaks or a CR at the end.
    std::vector<std::string_view> lines_;
    // Index of the next line to read, counted from 0 and shared by run() and block().
    std::size_t next_ = 0;
    // Line of the current statement, counted from 1 for error texts.
    std::size_t lineNo_ = 0;
    Packet packet_;
    // Holds a value only between "message" and "end", and so decides which handler gets the next
    // statement.
    std::optional<Message> message_;
    std::size_t messageLine_ = 0;
    bool numberGiven_ = false;
    std::string lastArea_;
    // The last number used in each area, so that messages of different areas can alternate and
    // each area still counts on.
    std::map<std::string, std::uint32_t> lastNumber_;
};

} // namespace

Packet parseDescription(std::string_view text, const std::filesystem::path& baseDir)
{
    return Parser(text, baseDir).run();
}

Packet readDescriptionFile(const std::filesystem::path& file)
{
    // Binary mode leaves the bytes as they are; the parser itself deals with CR LF lines.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    try {
        // The temporary text lives until the call returns, which is long enough for the parser's
        // views. A bare file name has an empty parent path, so its @PATH files are looked for in
        // the current directory.
        return parseDescription(text.str(), file.parent_path());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

std::string_view descriptionFormatHelp()
{
    return kFormatHelp;
}

} // namespace tarvelo::forge
