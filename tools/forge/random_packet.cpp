/*
 * Generates repeatable test packets with made-up areas and messages. randomHead builds the fixed
 * part, RandomSource computes each message on request, and the two write functions hand both to
 * writePacketFiles, one of them zipping the result. Message content comes from generators seeded
 * by variant, area and index, so thread links are worked out by recomputing neighbours instead of
 * storing them. The order and number of draws decide the content: adding one shifts what follows.
 */
#include "forge_internal.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tarvelo::forge {
namespace {

// Every message is a pure function of (variant, area, index), so the writers can
// ask for them in any order and nothing has to be remembered.
std::uint64_t mix64(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A counter run through mix64. Two generators whose states lie close together yield the same
// numbers shifted, so starting states should be hashed first, as rngFor does.
class Rng {
public:
    explicit Rng(std::uint64_t state) : state_(state) {}
    std::uint64_t next() { return mix64(state_++); }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
    bool chance(unsigned inHundred) { return below(100) < inHundred; }

private:
    std::uint64_t state_;
};

constexpr std::array kNames = {
    "Sam Sysop",    "Ada Lindqvist", "Bert Ramos",   "Carla Nguyen", "Dmitri Volkov", "Erin O'Hara",
    "Farid Haddad", "Gus Becker",    "Hana Sato",    "Ivo Petrov",   "June Park",     "Kurt Mahler",
    "Lena Moreau",  "Milo Quinn",    "Nora Ekdahl",  "Otto Reyes",
};

// "Terminal programs compared" has 26 characters, and the reply prefix takes "Modem settings for
// 14.4" from 23 to 27, so packets can also contain subjects longer than the 25 of a QWK header
// field.
constexpr std::array kSubjects = {
    "Modem settings for 14.4",   "Best door games",          "Weekend meeting",
    "Upload ratio question",     "Printer driver wanted",    "Hard disk crash",
    "Sysop chat hours",          "New file areas",           "Looking for a DOS editor",
    "Echomail rules",            "Anyone running OS/2?",     "Screen colours",
    "Power outage last night",   "Trading post: VGA card",   "Netmail routing",
    "Welcome new users",         "Compression ratios",       "Terminal programs compared",
};

// Words must start with a lower-case ASCII letter, because sentence capitalises the first one by
// arithmetic.
constexpr std::array kWords = {
    "the",    "board",  "modem",  "call",    "file",   "packet", "reader", "reply",  "node",
    "baud",   "upload", "disk",   "sysop",   "echo",   "night",  "line",   "busy",   "door",
    "game",   "ansi",   "screen", "message", "area",   "user",   "time",   "today",  "again",
    "thanks", "maybe",  "should", "would",   "never",  "always", "quick",  "slow",   "old",
    "new",    "and",    "but",    "with",    "from",   "about",  "after",  "before", "still",
};

constexpr std::array kAreaTitles = {
    "Netmail",        "Local chatter",    "Sysop's corner", "Programming",  "Hardware help",
    "For sale",       "Games and doors",  "Ham radio",      "Movies",       "Music",
    "Science",        "Cooking",          "Books",          "Politics",     "Jokes",
};

class RandomSource final : public detail::MessageSource {
public:
    RandomSource(const RandomOptions& options, const Packet& head) : options_(options), head_(head)
    {
        // Uneven on purpose: some areas busy, some quiet. Areas are few, so
        // this is all that is kept per packet.
        std::vector<std::uint64_t> weight(head.areas.size());
        std::uint64_t sum = 0;
        Rng rng(options.variant * 7919 + 1);
        for (auto& w : weight) {
            // At least 1, so sum cannot be 0 when there is an area to divide for.
            w = 1 + rng.below(8);
            sum += w;
        }
        counts_.resize(weight.size());
        std::uint64_t given = 0;
        for (std::size_t a = 0; a < weight.size(); ++a) {
            // Rounded down, so the shares may fall short: 10 messages over weights 3 and 4 give 4
            // and 5, and the one left over goes to area 0 below. A small count can leave areas
            // empty.
            counts_[a] = options.count * weight[a] / sum;
            given += counts_[a];
        }
        if (!counts_.empty())
            counts_[0] += options.count - given;
    }

    std::size_t count(std::size_t area) const override { return static_cast<std::size_t>(counts_[area]); }

    Message message(std::size_t area, std::size_t index) const override
    {
        Rng rng = rngFor(area, index, 0);
        Message m;
        m.area = head_.areas[area].number;
        m.number = static_cast<std::uint32_t>(index + 1);
        m.from = kNames[rng.below(kNames.size())];
        // About 12 in 100 go to the login name; the rest split evenly between All and a listed
        // name, some 44 each.
        m.to = rng.chance(12) ? head_.login : rng.chance(50) ? "All" : kNames[rng.below(kNames.size())];
        const bool netmail = (head_.areas[area].flags & kAreaNetmail) != 0;
        if (netmail || rng.chance(6))
            m.flags |= kMsgPrivate;
        if (rng.chance(20))
            m.flags |= kMsgReceived;
        // Braces evaluate left to right, so the two draws keep their order; function arguments
        // would not promise that.
        if (netmail)
            m.origin = {1, static_cast<std::uint16_t>(100 + rng.below(900)), static_cast<std::uint16_t>(rng.below(200)), 0};
        // Message times rise with the index: steps of 1847 and a jitter of at most 599 leave
        // neighbours at least 1248 apart, and the last message still falls before the packet's
        // date.
        const std::int64_t spread = static_cast<std::int64_t>(count(area) - index) * 1847;
        m.date = detail::fromEpoch(detail::toEpoch(head_.date) - spread - static_cast<std::int64_t>(rng.below(600)));

        const std::size_t target = repliesTo(area, index);
        std::size_t root = index;
        // Ends because repliesTo gives a smaller index or kNone, and index 0 answers nothing.
        while (repliesTo(area, root) != kNone)
            root = repliesTo(area, root);
        // Drawn from the thread's root with a salt of its own, so each message in the thread
        // arrives at the same subject.
        const std::string subject = kSubjects[rngFor(area, root, 1).below(kSubjects.size())];
        m.subject = target == kNone ? subject : "Re: " + subject;
        if (target != kNone)
            m.replyTo = static_cast<std::uint32_t>(target + 1);
        const std::size_t answer = firstAnswer(area, index);
        if (answer != kNone)
            m.replyAt = static_cast<std::uint32_t>(answer + 1);
        m.text = text(rng, target != kNone);
        return m;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Bounds the search in both directions: firstAnswer must look as far ahead as repliesTo looks
    // back, or it would miss answers.
    static constexpr std::size_t kReach = 5;

    Rng rngFor(std::size_t area, std::size_t index, std::uint64_t salt) const
    {
        // The salt separates the uses of one message: 0 for its fields and text, 1 for the
        // subject, 2 for the reply link.
        return Rng(mix64(options_.variant ^ mix64(area * 0x100000001B3ull + salt) ^ mix64(index)));
    }

    // The earlier message (at most kReach back) this one answers, or kNone.
    std::size_t repliesTo(std::size_t area, std::size_t index) const
    {
        Rng rng = rngFor(area, index, 2);
        if (index == 0 || !rng.chance(40))
            return kNone;
        // Index 2 can answer 0 or 1, index 9 can answer 4 to 8; the min keeps early messages from
        // going below 0.
        return index - 1 - rng.below(std::min(index, kReach));
    }

    std::size_t firstAnswer(std::size_t area, std::size_t index) const
    {
        for (std::size_t k = index + 1; k < count(area) && k <= index + kReach; ++k)
            if (repliesTo(area, k) == index)
                return k;
        return kNone;
    }

    std::string text(Rng& rng, bool reply) const
    {
        // A QWK message without a text block reads as a damaged header to an
        // index rebuild, so only Blue Wave gets empty texts.
        if (options_.kind == Kind::BlueWave && rng.chance(2))
            return {};
        // About one text in twenty has 60 to 199 lines, the others 1 to 25, before multiplying by
        // textTimes; a factor of 0 counts as 1.
        const std::size_t lines =
            (rng.chance(5) ? 60 + rng.below(140) : 1 + rng.below(25)) * std::max(1u, options_.textTimes);
        std::string out;
        if (reply)
            out += " > " + sentence(rng, 8) + "\n\n";
        for (std::size_t l = 0; l < lines; ++l) {
            if (rng.chance(10))
                out += '\n';
            else
                out += sentence(rng, 14) + '\n';
        }
        return out;
    }

    static std::string sentence(Rng& rng, std::size_t maxWords)
    {
        std::string out;
        const std::size_t words = 1 + rng.below(maxWords);
        for (std::size_t w = 0; w < words; ++w) {
            if (w != 0)
                out += ' ';
            out += kWords[rng.below(kWords.size())];
        }
        out[0] = static_cast<char>(out[0] - 'a' + 'A');
        return out + '.';
    }

    // Held by reference, so options and head must outlive the source.
    const RandomOptions& options_;
    const Packet& head_;
    std::vector<std::uint64_t> counts_;
};

} // namespace

Packet randomHead(const RandomOptions& options)
{
    if (options.areas == 0)
        throw std::runtime_error("a random packet needs at least one area");
    Packet head;
    head.kind = options.kind;
    head.id = options.kind == Kind::Qwk ? "RANDQWK" : "RANDOM";
    head.board = "Random Test Board";
    head.sysop = "Sam Sysop";
    head.login = "Random Reader";
    head.address = {1, 234, 56, 0};
    head.city = "Springfield, OR";
    head.phone = "555-0199";
    // A fixed date, not the clock: message dates are counted back from it, so equal options give
    // equal messages.
    head.date = {2024, 3, 17, 21, 5, 0};
    for (unsigned a = 0; a < options.areas; ++a) {
        Area area;
        area.number = std::to_string(a + 1);
        area.title = a < kAreaTitles.size() ? kAreaTitles[a] : "Area " + area.number;
        area.tag = a == 0 ? "NETMAIL" : "AREA" + area.number;
        // The bitwise or binds tighter than ?:, so the first area gets both flags and the others
        // just kAreaScan.
        area.flags = a == 0 ? kAreaScan | kAreaNetmail : kAreaScan;
        head.areas.push_back(std::move(area));
    }
    return head;
}

void writeRandomUnpacked(const RandomOptions& options, const std::filesystem::path& dir)
{
    const Packet head = randomHead(options);
    const RandomSource source(options, head);
    detail::writePacketFiles(head, source, dir, options.names);
}

void writeRandomZip(const RandomOptions& options, const std::filesystem::path& zipPath)
{
    const Packet head = randomHead(options);
    const RandomSource source(options, head);
    const detail::TempDir work;
    const auto names = detail::writePacketFiles(head, source, work.path(), options.names);
    detail::zipFiles(work.path(), names, zipPath, head.date);
}

} // namespace tarvelo::forge
