#include "viewer/ansi_render.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace glyphos::viewer {
namespace {

// An unsupported sequence with no final letter gives up after this many bytes.
constexpr std::size_t kMaxSequenceBytes = 79;
constexpr std::string_view kFinalLetters = "mHfABCDsuKJnp";
// Nine digits is all the old parameter fields held; more only saturates.
constexpr long long kNumberCap = 999'999'999;

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBackquote = 0x60;

bool isFinalLetter(char c)
{
    return kFinalLetters.find(c) != std::string_view::npos;
}

// atoi as the old code used it: blanks, a sign, digits; anything else reads 0.
long long readNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(kNumberCap, value * 10 + (text[i] - '0'));
    return negative ? -value : value;
}

long long countOf(std::string_view parameters)
{
    const long long n = readNumber(parameters);
    return n == 0 ? 1 : n;
}

struct SequenceEnd {
    std::size_t next = 0; // index of the byte after the sequence
    bool complete = false; // false: the text ended inside it
};

// The iCE-colours switch of the art editors. 'h' and 'l' are no final
// letters, so without a rule of their own these would swallow the text after them.
constexpr std::string_view kIceColoursOn = "?33h";
constexpr std::string_view kIceColoursOff = "?33l";

// Gathers the kept bytes after an introducer. '[' is dropped wherever it
// stands, which is also how "ESC[" loses its bracket.
SequenceEnd gatherSequence(std::string_view text, std::size_t i, std::string& kept)
{
    kept.clear();
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '[')
            continue;
        kept.push_back(c);
        if (isFinalLetter(c) || kept.size() == kMaxSequenceBytes || kept == kIceColoursOn ||
            kept == kIceColoursOff)
            return {i, true};
    }
    return {i, false};
}

class Pass {
public:
    Pass(std::string_view text, Screen& screen, Position& saved)
        : text_(text), screen_(screen), saved_(saved)
    {
    }

    void run()
    {
        std::size_t i = 0;
        while (i < text_.size()) {
            wrapAtRightEdge();
            const auto byte = static_cast<unsigned char>(text_[i]);
            if (byte == kEsc || byte == kBackquote) {
                const SequenceEnd end = gatherSequence(text_, i + 1, sequence_);
                if (!end.complete)
                    return;
                actOnSequence();
                i = end.next;
                continue;
            }
            actOnByte(byte, i);
            ++i;
        }
    }

private:
    void wrapAtRightEdge()
    {
        if (pos_.column >= screen_.columns())
            newLine();
    }

    void newLine()
    {
        pos_.column = 0;
        ++pos_.row;
    }

    void actOnByte(unsigned char byte, std::size_t index)
    {
        switch (byte) {
        case 0x0D:
            newLine();
            break;
        case 0x0A:
            // Unix files end lines with a lone LF; after CR it is the DOS pair.
            if (index == 0 || text_[index - 1] != '\r')
                newLine();
            break;
        case 0x0C:
        case 0x1A:
            break;
        case 0x08:
            pos_.column = std::max(0LL, pos_.column - 1);
            break;
        default:
            draw(byte);
            ++pos_.column;
            break;
        }
    }

    void draw(unsigned char byte)
    {
        if (byte == 0)
            return;
        screen_.draw(pos_.column, pos_.row,
                     Cell{byte, rendition_.text, rendition_.background, rendition_.blink});
    }

    void actOnSequence()
    {
        const char final = sequence_.back();
        const std::string_view parameters =
            std::string_view(sequence_).substr(0, sequence_.size() - 1);
        switch (final) {
        case 'H':
        case 'f':
            moveTo(parameters);
            break;
        case 'A':
            pos_.row -= countOf(parameters);
            break;
        case 'B':
            pos_.row += countOf(parameters);
            break;
        case 'C':
            pos_.column += countOf(parameters);
            break;
        case 'D':
            pos_.column -= countOf(parameters);
            break;
        case 's':
            saved_ = pos_;
            break;
        case 'u':
            pos_ = saved_;
            break;
        case 'm':
            rendition_.apply(sequence_);
            break;
        case 'h':
            // ?33l is consumed and ignored: art turns iCE colours off again at
            // its end, for whatever the terminal shows next.
            if (sequence_ == kIceColoursOn)
                screen_.askForIceColours();
            break;
        default:
            // K, J, n, p and over-long sequences are swallowed.
            break;
        }
        keepOnScreen();
    }

    void moveTo(std::string_view parameters)
    {
        const std::size_t semicolon = parameters.find(';');
        const long long row = readNumber(parameters.substr(0, semicolon));
        const long long column =
            semicolon == std::string_view::npos ? 0 : readNumber(parameters.substr(semicolon + 1));
        pos_.row = std::max(1LL, row) - 1;
        pos_.column = std::max(1LL, column) - 1;
    }

    // BBS software sends ESC[255D to reach column 1 and ESC[80C to reach the
    // last one, trusting the terminal to stop at its edges.
    void keepOnScreen()
    {
        pos_.column = std::clamp(pos_.column, 0LL, static_cast<long long>(screen_.columns() - 1));
        pos_.row = std::max(0LL, pos_.row);
    }

    std::string_view text_;
    Screen& screen_;
    Position& saved_;
    Position pos_;
    Rendition rendition_;
    std::string sequence_;
};

} // namespace

Screen::Screen(int columns) : columns_(std::clamp(columns, 1, kMaxScreenColumns)) {}

Cell Screen::at(long long column, long long row) const
{
    if (row < 0 || row >= storedRows() || column < 0)
        return {};
    const auto& cells = rows_[static_cast<std::size_t>(row)];
    return column < static_cast<long long>(cells.size()) ? cells[static_cast<std::size_t>(column)] : Cell{};
}

void Screen::draw(long long column, long long row, Cell cell)
{
    if (column < 0 || column >= columns_ || row < 0)
        return;
    lastDrawnRow_ = std::max(lastDrawnRow_, row);
    if (row >= kMaxStoredRows)
        return;
    if (row >= storedRows())
        rows_.resize(static_cast<std::size_t>(row) + 1);
    auto& cells = rows_[static_cast<std::size_t>(row)];
    if (column >= static_cast<long long>(cells.size()))
        cells.resize(static_cast<std::size_t>(column) + 1);
    cells[static_cast<std::size_t>(column)] = cell;
}

Screen AnsiRenderer::interpret(std::string_view text, int columns)
{
    Screen screen(columns);
    Pass(text, screen, saved_).run();
    return screen;
}

bool fileAsksForIceColours(const std::optional<Sauce>& sauce, const Screen& screen)
{
    return (sauce && sauce->iceColours()) || screen.asksForIceColours();
}

ColourIndex brightForm(ColourIndex colour)
{
    using namespace colours;
    // Applied in this order, each to the result of the ones before, so black
    // becomes light grey and then white.
    static constexpr std::array<std::pair<ColourIndex, ColourIndex>, 8> kRules{{
        {kBlack, kLightGrey},
        {kDarkRed, kRed},
        {kDarkBlue, kBlue},
        {kDarkGreen, kGreen},
        {kDarkCyan, kCyan},
        {kDarkMagenta, kMagenta},
        {kBrown, kYellow},
        {kLightGrey, kWhite},
    }};
    for (const auto& [from, to] : kRules)
        if (colour == from)
            colour = to;
    return colour;
}

void Rendition::apply(std::string_view sequence)
{
    using namespace colours;
    static constexpr std::array<ColourIndex, 8> kDark{kBlack,    kDarkRed,     kDarkGreen, kBrown,
                                              kDarkBlue, kDarkMagenta, kDarkCyan,  kLightGrey};
    static constexpr std::array<ColourIndex, 8> kBright{kDarkGrey, kRed,     kGreen, kYellow,
                                                kBlue,     kMagenta, kCyan,  kWhite};
    if (sequence.empty() || sequence.front() == 'm')
        return;
    std::size_t pos = 0;
    while (pos <= sequence.size()) {
        const std::size_t end = sequence.find_first_of(";m", pos);
        const long long code = readNumber(sequence.substr(pos, end - pos));
        if (code == 0) {
            *this = Rendition{};
        } else if (code == 1) {
            text = brightForm(text);
            bright = true;
        } else if (code == 5) {
            blink = true;
        } else if (code >= 30 && code <= 37) {
            text = (bright ? kBright : kDark)[static_cast<std::size_t>(code - 30)];
        } else if (code >= 40 && code <= 47) {
            background = kDark[static_cast<std::size_t>(code - 40)];
        }
        if (end == std::string_view::npos || sequence[end] == 'm')
            break;
        pos = end + 1;
    }
}

} // namespace glyphos::viewer
