/*
 * Turns settings templates and a message's wrapped lines into the CP437 text of a reply. The three
 * expanders share one scheme: ordinary characters are copied, a percent sign makes the next
 * character a code, and an unknown code or a lone percent sign at the end vanishes. buildQuote
 * takes a prefix and header that are already expanded; quotePrefixSetting and quoteHeaderSetting
 * return raw templates, while buildSignature fetches and expands in one step.
 */
#include "replies/quoting.h"

#include "platform/cp437.h"
#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::replies {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Folds ASCII letters only, so CP437 letters above 127 and the locale have no effect.
char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The header's %FF: the whole name when it has no blank or starts with one.
std::string firstWord(std::string_view name)
{
    const std::size_t blank = name.find(' ');
    if (blank == std::string_view::npos || blank == 0)
        return std::string(name);
    return std::string(name.substr(0, blank));
}

// The header's %FL: nothing when the name has no blank or starts with one.
std::string afterFirstWord(std::string_view name)
{
    const std::size_t blank = name.find(' ');
    if (blank == std::string_view::npos || blank == 0)
        return {};
    // "Ann B Lee" gives "B Lee": everything after the first blank, not just the last word.
    return std::string(name.substr(blank + 1));
}

// %F or %T with an optional F or L after it; returns how many template
// characters after the letter were used.
std::size_t appendNamePart(std::string& out, std::string_view name, std::string_view rest)
{
    // An F or L right after the letter is taken as part of the code: "%Flat" gives the name after
    // its first blank, then "at". The callers add the returned count to i, so that letter is not
    // copied again.
    if (!rest.empty() && upper(rest[0]) == 'F') {
        out += firstWord(name);
        return 1;
    }
    if (!rest.empty() && upper(rest[0]) == 'L') {
        out += afterFirstWord(name);
        return 1;
    }
    out += name;
    return 0;
}

} // namespace

std::string expandQuotePrefix(std::string_view templ, std::string_view from)
{
    std::string out;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] != '%') {
            out += templ[i];
            continue;
        }
        if (++i >= templ.size())
            break;
        switch (upper(templ[i])) {
        case 'F':
            if (!from.empty())
                out += from[0];
            break;
        case 'L': {
            // the From field is 36 wide: positions 1 to 35
            const std::size_t blank = from.substr(0, 36).find(' ', 1);
            // In "John Smith" the blank is at 4, so S at 5 is taken; "Sysop" has none and gives y.
            // The bound check covers an empty name, a single letter and a blank at the end.
            const std::size_t at = blank == std::string_view::npos ? 1 : blank + 1;
            if (at < from.size())
                out += from[at];
            break;
        }
        case '%':
            out += '%';
            break;
        default:
            break;
        }
    }
    return out;
}

std::string expandQuoteHeader(std::string_view templ, const QuoteSource& message)
{
    std::string out;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] != '%') {
            out += templ[i];
            continue;
        }
        if (++i >= templ.size())
            break;
        switch (upper(templ[i])) {
        case 'F':
            i += appendNamePart(out, message.from, templ.substr(i + 1));
            break;
        case 'T':
            i += appendNamePart(out, message.to, templ.substr(i + 1));
            break;
        case 'S':
            out += message.subject;
            break;
        case 'D':
            out += message.date;
            break;
        case 'N':
            out += kCrLf;
            break;
        case '%':
            out += '%';
            break;
        default:
            break;
        }
    }
    return out;
}

std::string lastNonEmptyLine(const std::vector<std::string>& lines)
{
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!it->empty())
            return it->substr(0, kQuoteReadWidth);
    return {};
}

std::string buildQuote(const DisplayLines& view, std::string_view prefix, std::string_view header)
{
    std::vector<std::string> lines = view.displayLines();
    std::size_t count = lines.size();
    // A view with nothing but empty lines leaves the header alone.
    while (count > 0 && lines[count - 1].empty())
        --count;

    // A prefix of 4 leaves 70 characters of text. One of 74 or more leaves 0, where a plain
    // subtraction would wrap round because sizes are unsigned.
    const std::size_t width = prefix.size() < kQuoteWidth ? kQuoteWidth - prefix.size() : 0;
    std::string out(header);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = std::string_view(lines[i]).substr(0, kQuoteReadWidth);
        if (!line.empty()) {
            const std::size_t mark = line.find_first_of(">|");
            const bool quoted = mark != std::string_view::npos && mark <= kQuoteMarkLastPosition;
            // A line of one character gets no prefix either. Quoted lines are still cut to the
            // same width, though nothing was put before them.
            if (!quoted && line.size() > 1)
                out += prefix;
            out += line.substr(0, width);
        }
        out += kCrLf;
    }
    return out;
}

std::string expandSignature(std::string_view templ)
{
    std::string out;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] != '%') {
            out += templ[i];
            continue;
        }
        if (++i >= templ.size())
            break;
        if (upper(templ[i]) == 'N')
            out += kCrLf;
        else if (templ[i] == '%')
            out += '%';
    }
    return out;
}

std::string quotePrefixSetting(const settings::Store& store)
{
    return platform::userTextToCp437(store.get(settings::key::QuotePrefix));
}

std::string quoteHeaderSetting(const settings::Store& store)
{
    return platform::userTextToCp437(store.get(settings::key::QuoteHeader));
}

std::string buildSignature(const settings::Store& store)
{
    return expandSignature(platform::userTextToCp437(store.get(settings::key::Signature)));
}

std::string autoSignature(const settings::Store& store)
{
    // Any value but 0 turns it on.
    if (store.get(settings::key::AutoSign) == 0)
        return {};
    return buildSignature(store);
}

std::optional<std::string> findRoutingAddress(std::string_view lastLine)
{
    if (lastLine.size() <= 1)
        return std::nullopt;
    // "Board (#1234) x" gives "->1234". Only the first "(#" is looked at, and without a closing
    // bracket the rest of the line is taken as the address.
    const std::size_t open = lastLine.find("(#");
    if (open == std::string_view::npos)
        return std::nullopt;
    std::string_view address = lastLine.substr(open + 2);
    const std::size_t close = address.find(')');
    if (close != std::string_view::npos && close > 0)
        address = address.substr(0, close);
    if (settings::parseLeadingInt(address) <= 0)
        return std::nullopt;
    return "->" + std::string(address);
}

std::string insertRouting(std::string_view text, std::string_view routing, bool receipt)
{
    // With "->1234" a receipt makes the line "->1234<-".
    std::string out(routing);
    if (receipt)
        out += "<-";
    out += kCrLf;
    out += text;
    return out;
}

} // namespace tarvelo::replies
