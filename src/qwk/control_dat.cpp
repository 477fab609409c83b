/*
 * Reads CONTROL.DAT strictly forward, one line per field, and cuts each field to its width. The
 * calls must follow the file's order: readHead, readConferenceCount, nextConference once per
 * conference, then readReaderFiles. They share the file position and the ended_ flag through
 * nextLine, so lines without a use are still read to keep the later ones in step.
 */
#include "qwk/control_dat.h"

#include "platform/files.h"
#include "qwk/qwk_format.h"

namespace tarvelo::qwk {

namespace {

// Longer than any field a line feeds.
constexpr std::size_t kKeptPerLine = 255;
// DOS text mode ends a file at Ctrl-Z.
constexpr int kDosEndOfFile = 0x1A;

std::string cut(std::string text, std::size_t width)
{
    if (text.size() > width)
        text.resize(width);
    return text;
}

std::string lineOrEmpty(std::optional<std::string> line)
{
    return line ? std::move(*line) : std::string();
}

} // namespace

// Opened in binary so that CR and Ctrl-Z reach nextLine on every platform. If the open fails,
// nextLine returns nullopt and the fields come out empty.
ControlDatReader::ControlDatReader(const std::filesystem::path& file)
    : file_(std::fopen(file.c_str(), "rb"))
{
}

std::optional<std::string> ControlDatReader::nextLine()
{
    if (!file_ || ended_)
        return std::nullopt;
    std::string line;
    // Tells an empty line, returned as "", from the end of the file; a last line without a line
    // end still counts.
    bool any = false;
    for (;;) {
        const int c = std::getc(file_.get());
        if (c == EOF || c == kDosEndOfFile) {
            // Remembered so that bytes after a Ctrl-Z are never read as further lines.
            ended_ = true;
            break;
        }
        any = true;
        if (c == '\n')
            break;
        // One byte more than the limit is kept, so the CR after a line of exactly 255 characters
        // is still seen and removed below. The rest is read and dropped up to the line end.
        if (line.size() < kKeptPerLine + 1)
            line.push_back(static_cast<char>(c));
    }
    if (!any)
        return std::nullopt;
    // CR LF reads as one line end, as in text mode.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > kKeptPerLine)
        line.resize(kKeptPerLine);
    return line;
}

ControlHead ControlDatReader::readHead()
{
    ControlHead head;
    head.systemName = cut(withoutTrailingControls(lineOrEmpty(nextLine())), kSystemNameWidth);
    nextLine(); // city
    nextLine(); // telephone
    head.sysopName = cut(lineOrEmpty(nextLine()), kSysopNameWidth);

    const std::string line5 = lineOrEmpty(nextLine());
    const std::size_t comma = line5.find(',');
    // From "123 ,MYBBS 2" the registration is "123", losing one blank before the comma, and the id
    // is "MYBBS". Without a comma the whole line is the registration and the id stays empty.
    std::string registration = line5.substr(0, comma);
    if (comma != std::string::npos && !registration.empty() && registration.back() == ' ')
        registration.pop_back();
    head.registration = cut(std::move(registration), kRegistrationWidth);
    if (comma != std::string::npos) {
        std::string id;
        // The id ends at the first blank or control character. The unsigned cast keeps bytes from
        // 0x80 up, which would be negative where char is signed.
        for (std::size_t i = comma + 1; i < line5.size() && static_cast<unsigned char>(line5[i]) >= 33; ++i)
            id.push_back(line5[i]);
        head.bbsId = cut(std::move(id), kBbsIdWidth);
    }

    nextLine(); // packet date and time
    head.userName = cut(withoutTrailingBlanks(lineOrEmpty(nextLine())), kUserNameWidth);
    return head;
}

std::int64_t ControlDatReader::readConferenceCount()
{
    nextLine(); // menu name
    nextLine(); // netmail conference
    nextLine(); // message count
    const auto line = nextLine();
    if (!line)
        return 0;
    const std::int64_t count = decimalValue(*line) + 1;
    return count < 0 ? 0 : count;
}

// Knows no count and stops only at the end of the file; the caller has to stop after the announced
// number, or the reader file names would be taken for conferences.
std::optional<Conference> ControlDatReader::nextConference()
{
    const auto number = nextLine();
    if (!number)
        return std::nullopt;
    Conference conference;
    conference.number = std::to_string(decimalValue(*number));
    conference.name = cut(withoutTrailingBlanks(lineOrEmpty(nextLine())), kConferenceNameWidth);
    return conference;
}

std::array<std::string, 3> ControlDatReader::readReaderFiles()
{
    std::array<std::string, 3> names;
    for (std::string& name : names) {
        std::string line = cut(lineOrEmpty(nextLine()), kReaderFileWidth);
        // A refused name leaves its slot empty, so the other names keep their positions.
        if (platform::isPlainFileName(line))
            name = std::move(line);
    }
    return names;
}

} // namespace tarvelo::qwk
