// forge: writes a Blue Wave or QWK download packet from a description, or a
// random one of any size.

#include "forge.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace tarvelo::forge;

// The raw string starts right after its opening parenthesis, so no empty line is printed first.
// The blank line at its end separates it from the description format, which main prints straight
// after it.
constexpr std::string_view kUsage = R"(Usage: forge [options] DESCRIPTION
       forge --random N [options]

Writes a Blue Wave (ID.INF, ID.MIX, ID.FTI, ID.DAT) or QWK (CONTROL.DAT,
MESSAGES.DAT, NNN.NDX, PERSONAL.NDX) download packet, zipped or unpacked.

Options:
  -o, --output FILE    the packet file (default: ID.SU1 ... ID.SA1 by the day
                       of the packet date, or ID.QWK, in the current directory)
  -d, --dir DIR        write the files unpacked into DIR instead
      --lower          file and entry names in small letters
      --random N       N random messages spread over the areas; the same
                       options give the same bytes
      --variant V      which random packet: same V, same bytes (default 1)
      --kind KIND      bluewave or qwk, for --random (default bluewave)
      --text-times T   texts of --random T times as long (default 1)
      --areas K        areas of --random (default 8; a Blue Wave area holds
                       65535 messages at most)
  -h, --help           this text

)";

// What the command line asked for, after parseArguments has checked it: exactly one of description
// and random is given, and output and dir are never both set. With both of those empty, the packet
// goes under its default name into the current directory.
struct Options {
    std::string description;
    std::string output;
    std::string dir;
    bool lower = false;
    // Whether it holds a value chooses the mode, so "--random 0" still asks for a random packet,
    // one with no messages.
    std::optional<std::uint64_t> random;
    RandomOptions randomOptions;
};

// Reads an unsigned decimal number that must fill the whole argument. "12x" fails because parsing
// stops before the end, "-5" because from_chars takes no sign for an unsigned type, and a value
// above 64 bits because ec is set.
std::uint64_t count(std::string_view option, std::string_view text)
{
    std::uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size())
        throw std::runtime_error(std::string(option) + " wants a number, not \"" + std::string(text) + "\"");
    return v;
}

// nullopt: help was asked for.
std::optional<Options> parseArguments(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the following argument and moves i past it, so the loop doesn't read it again as
        // an option. It may be called only once for each option, and it throws when the option
        // comes last.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw std::runtime_error(std::string(arg) + " wants a value");
            return argv[++i];
        };
        // Returns at once, so arguments after the help option are not looked at; an error in an
        // earlier one has already been thrown.
        if (arg == "-h" || arg == "--help")
            return std::nullopt;
        if (arg == "-o" || arg == "--output")
            o.output = value();
        else if (arg == "-d" || arg == "--dir")
            o.dir = value();
        else if (arg == "--lower")
            o.lower = true;
        else if (arg == "--random")
            o.random = count(arg, value());
        else if (arg == "--variant")
            o.randomOptions.variant = count(arg, value());
        else if (arg == "--areas")
            o.randomOptions.areas = static_cast<unsigned>(count(arg, value()));
        else if (arg == "--text-times")
            o.randomOptions.textTimes = static_cast<unsigned>(count(arg, value()));
        else if (arg == "--kind") {
            const std::string_view kind = value();
            // Checked before the mapping below, which would turn any word other than "qwk" into
            // Blue Wave.
            if (kind != "bluewave" && kind != "qwk")
                throw std::runtime_error("--kind is bluewave or qwk");
            o.randomOptions.kind = kind == "qwk" ? Kind::Qwk : Kind::BlueWave;
        } else if (arg.starts_with("-") && arg.size() > 1)
            throw std::runtime_error("unknown option " + std::string(arg));
        else if (o.description.empty())
            o.description = arg;
        else
            throw std::runtime_error("one description only");
    }
    // These combinations can be judged only after the loop, since options and the description may
    // come in any order.
    if (o.random && !o.description.empty())
        throw std::runtime_error("--random takes no description");
    if (!o.random && o.description.empty())
        throw std::runtime_error("no description given (forge --help)");
    if (!o.output.empty() && !o.dir.empty())
        throw std::runtime_error("--output and --dir exclude each other");
    return o;
}

void run(const Options& o)
{
    const NameCase names = o.lower ? NameCase::Lower : NameCase::Upper;
    if (o.random) {
        // The options are const, so a copy receives the count and the name case, which are kept
        // outside randomOptions while parsing.
        RandomOptions r = o.randomOptions;
        r.count = *o.random;
        r.names = names;
        if (!o.dir.empty())
            writeRandomUnpacked(r, o.dir);
        else
            writeRandomZip(r, o.output.empty() ? defaultPacketName(randomHead(r), names) : o.output);
        return;
    }
    // Nothing is written until the whole description has been read, so a bad statement leaves no
    // output behind. Note that writeZip takes a bool that is true for capitals, hence the negated
    // flag, while writeUnpacked takes the enum.
    const Packet packet = readDescriptionFile(o.description);
    if (!o.dir.empty())
        writeUnpacked(packet, o.dir, names);
    else
        writeZip(packet, o.output.empty() ? defaultPacketName(packet, names) : o.output, !o.lower);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // Help goes to standard output with exit code 0. Any exception from parsing or writing
        // ends below as one line on standard error with exit code 1.
        const auto options = parseArguments(argc, argv);
        if (!options) {
            std::cout << kUsage << descriptionFormatHelp();
            return 0;
        }
        run(*options);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "forge: " << e.what() << '\n';
        return 1;
    }
}
