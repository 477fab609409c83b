/*
 * Finds a Hunspell dictionary in a folder and wraps it in a checker whose callers deal only in
 * CP437. openSpellChecker pairs the .aff and .dic files, picks one base name by the wanted
 * languages, loads it and builds a codec for the encoding the dictionary reports. From then on
 * every word passes through that codec before it reaches Hunspell, and suggestions pass back
 * through it. Words the codec cannot express are kept in a set beside Hunspell, so the user's own
 * words still count as known. User words are loaded from a UTF-8 file at construction and appended
 * to it as they are added.
 */
#include "platform/spell_checker.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include <hunspell.hxx>
#include <iconv.h>

#include "platform/cp437.h"

namespace tarvelo::platform {
namespace {

namespace fs = std::filesystem;

// Changes only a to z, whatever the locale, so bytes above 0x7F in CP437 or UTF-8 text pass
// through untouched.
char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return asciiUpper(c); });
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && asciiUpper(a) == asciiUpper(b);
}

// One iconv conversion, closed with the object.
class Iconv {
public:
    // iconv_open takes the target encoding first and the source second, and the parameters here
    // keep that order.
    Iconv(const std::string& to, const std::string& from)
        : handle_(::iconv_open(to.c_str(), from.c_str()))
    {
    }
    ~Iconv()
    {
        if (valid())
            ::iconv_close(handle_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // iconv_open reports failure as (iconv_t)-1, not as null; such a handle must not reach
    // iconv_close.
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // nullopt when a character has no form on the other side.
    std::optional<std::string> convert(std::string_view in)
    {
        ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        char buffer[256];
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        // Each call moves src forward and lowers srcLeft. E2BIG only means that the 256-byte
        // buffer is full, so what it holds is appended and the loop goes on with the rest; any
        // other error ends the conversion without a result.
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t r = ::iconv(handle_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, std::size_t(dst - buffer));
            if (r == std::size_t(-1) && errno != E2BIG)
                return std::nullopt;
        }
        return out;
    }

private:
    iconv_t handle_;
};

// Text between CP437 and the dictionary's encoding.
class DictionaryCodec {
public:
    enum class Kind { Utf8, Latin1, Other };

    // nullptr when the system cannot convert that encoding.
    static std::unique_ptr<DictionaryCodec> forEncoding(const std::string& name)
    {
        // Spellings are compared without dashes, underscores and case: "utf-8" becomes "UTF8" and
        // "ISO8859-1" becomes "ISO88591".
        std::string key;
        for (char c : name)
            if (c != '-' && c != '_')
                key += asciiUpper(c);
        if (key == "UTF8")
            return std::unique_ptr<DictionaryCodec>(new DictionaryCodec(Kind::Utf8, name));
        if (key == "ISO88591" || key == "LATIN1")
            return std::unique_ptr<DictionaryCodec>(new DictionaryCodec(Kind::Latin1, name));
        std::unique_ptr<DictionaryCodec> codec(new DictionaryCodec(Kind::Other, name));
        // Both directions are needed, one for checking and one for suggestions, so a codec with
        // only one of them is refused here.
        if (!codec->fromUtf8_->valid() || !codec->toUtf8_->valid())
            return nullptr;
        return codec;
    }

    std::optional<std::string> fromCp437(std::string_view cp437) const
    {
        switch (kind_) {
        case Kind::Utf8:
            return cp437ToUtf8(cp437);
        case Kind::Latin1: {
            std::string out;
            for (unsigned char byte : cp437) {
                // Latin-1 bytes equal the first 256 Unicode code points, so the value can be
                // stored directly: CP437 0x81 (ü) is U+00FC and becomes byte 0xFC. A box-drawing
                // character lies above 0xFF and makes the whole word fail.
                const char32_t ch = cp437ToUnicode(byte);
                if (ch > 0xFF)
                    return std::nullopt;
                out += char(ch);
            }
            return out;
        }
        case Kind::Other:
            return fromUtf8_->convert(cp437ToUtf8(cp437));
        }
        return std::nullopt;
    }

    // nullopt when a character has no CP437 form.
    std::optional<std::string> toCp437(std::string_view text) const
    {
        switch (kind_) {
        case Kind::Utf8:
            return utf8ToCp437Exactly(text);
        case Kind::Latin1: {
            std::string out;
            for (unsigned char byte : text) {
                const unsigned char c = unicodeToCp437(byte);
                // A '?' that did not come from a '?' stands for a character without a CP437 form,
                // so the text is refused rather than altered.
                if (c == '?' && byte != '?')
                    return std::nullopt;
                out += char(c);
            }
            return out;
        }
        case Kind::Other:
            if (auto utf8 = toUtf8_->convert(text))
                return utf8ToCp437Exactly(*utf8);
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    // The two converters stay null for Utf8 and Latin1; only the Kind::Other branches may
    // dereference them.
    DictionaryCodec(Kind kind, const std::string& name) : kind_(kind)
    {
        if (kind == Kind::Other) {
            fromUtf8_ = std::make_unique<Iconv>(name, "UTF-8");
            toUtf8_ = std::make_unique<Iconv>("UTF-8", name);
        }
    }

    static std::optional<std::string> utf8ToCp437Exactly(std::string_view utf8)
    {
        // The conversion may replace characters, so the result is turned back and compared; only
        // text that survives the round trip unchanged is accepted.
        std::string cp437 = utf8ToCp437(utf8);
        if (cp437ToUtf8(cp437) != utf8)
            return std::nullopt;
        return cp437;
    }

    Kind kind_;
    std::unique_ptr<Iconv> fromUtf8_;
    std::unique_ptr<Iconv> toUtf8_;
};

bool appendLine(const fs::path& file, std::string_view line)
{
    std::error_code ec;
    // An error here is not examined, because opening the file below then fails and gives false.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    // A list edited by hand may lack its last line end.
    bool needsBreak = false;
    // Seeking to one byte before the end fails on an empty file, so no break is added there. For a
    // file ending in "foo" without a line end, adding "bar" writes a break first; otherwise the
    // two would merge into "foobar".
    if (std::ifstream in(file, std::ios::binary); in && in.seekg(-1, std::ios::end)) {
        char last = '\n';
        in.get(last);
        needsBreak = last != '\n';
    }
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out)
        return false;
    if (needsBreak)
        out << '\n';
    out << line << '\n';
    // Flushed before the state is tested, so that a write error still held back in the buffer
    // turns the result false.
    out.flush();
    return bool(out);
}

// A missing file gives an empty list. Trailing blanks and the CR of a CRLF line end are cut, while
// leading blanks stay part of the word.
std::vector<std::string> readUserWords(const fs::path& file)
{
    std::vector<std::string> words;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (!line.empty())
            words.push_back(userTextToCp437(line));
    }
    return words;
}

class HunspellChecker final : public SpellChecker {
public:
    HunspellChecker(std::unique_ptr<Hunspell> hunspell, std::unique_ptr<DictionaryCodec> codec,
                    fs::path userWordsFile)
        : hunspell_(std::move(hunspell)), codec_(std::move(codec)), userWordsFile_(std::move(userWordsFile))
    {
        // Goes through learn and not addToUserWords, which would append every loaded word to the
        // file again.
        if (!userWordsFile_.empty())
            for (const auto& word : readUserWords(userWordsFile_))
                learn(word);
    }

    bool isCorrect(std::string_view word) override
    {
        // The set is asked before the codec: its words cannot be encoded and would otherwise be
        // reported as wrong below.
        if (word.empty() || unencodable_.count(std::string(word)))
            return true;
        const auto encoded = codec_->fromCp437(word);
        return encoded && hunspell_->spell(*encoded);
    }

    std::vector<std::string> suggestions(std::string_view word) override
    {
        std::vector<std::string> out;
        const auto encoded = codec_->fromCp437(word);
        if (!encoded)
            return out;
        for (const auto& suggestion : hunspell_->suggest(*encoded))
            if (auto cp437 = codec_->toCp437(suggestion))
                out.push_back(std::move(*cp437));
        return out;
    }

    bool addToUserWords(std::string_view word) override
    {
        if (word.empty())
            return false;
        // Learned before it is stored, so the word is known for this run even when there is no
        // file or the append fails.
        learn(word);
        return !userWordsFile_.empty() && appendLine(userWordsFile_, cp437ToUtf8(word));
    }

private:
    void learn(std::string_view cp437)
    {
        // Hunspell's add changes only the dictionary in memory; the .dic file is not touched.
        if (auto encoded = codec_->fromCp437(cp437))
            hunspell_->add(*encoded);
        else
            unencodable_.insert(std::string(cp437)); // the dictionary cannot hold it
    }

    std::unique_ptr<Hunspell> hunspell_;
    std::unique_ptr<DictionaryCodec> codec_;
    fs::path userWordsFile_;
    // CP437 words, matched byte for byte and so with regard to case.
    std::set<std::string> unencodable_;
};

struct DictionaryFiles {
    fs::path aff;
    fs::path dic;
};

// Base name -> files; extensions match without regard to case.
std::map<std::string, DictionaryFiles> dictionariesIn(const fs::path& folder)
{
    std::map<std::string, fs::path> affs;
    std::map<std::string, fs::path> dics;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty map. An error from is_regular_file
    // skips just that entry, since increment sets ec anew before the loop tests it.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string ext = asciiUpper(it->path().extension().string());
        const std::string base = it->path().stem().string();
        if (ext == ".AFF")
            affs.emplace(base, it->path());
        else if (ext == ".DIC")
            dics.emplace(base, it->path());
    }
    std::map<std::string, DictionaryFiles> found;
    // A base name counts only when both of its files are present; a lone .aff or .dic is dropped.
    for (const auto& [base, aff] : affs)
        if (const auto dic = dics.find(base); dic != dics.end())
            found.emplace(base, DictionaryFiles{aff, dic->second});
    return found;
}

// "de_DE" and "de-AT" give "de"; a name without a separator is returned whole, as substr accepts
// npos as a length.
std::string languagePart(std::string_view name)
{
    return std::string(name.substr(0, name.find_first_of("_-")));
}

std::string firstOfLanguage(const std::vector<std::string>& available, const std::string& language)
{
    // "de" means de_DE before de_AT or de_CH.
    const std::string home = language + "_" + asciiUpper(language);
    // This pass must finish before the looser one below, which takes the first name of the
    // language in the order given. For "en" it looks for "en_EN", so English usually falls to the
    // second pass.
    for (const auto& name : available)
        if (equalsNoCase(name, home))
            return name;
    for (const auto& name : available)
        if (equalsNoCase(languagePart(name), language))
            return name;
    return {};
}

bool readable(const fs::path& file)
{
    return std::ifstream(file, std::ios::binary).is_open();
}

} // namespace

std::vector<std::string> userLanguages()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        // the first one set is the locale in force, even when it names no language
        std::string name(value);
        // Cut before the comparison, so that "C.UTF-8" is recognised as "C" too.
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX")
            return {};
        return {name};
    }
    return {};
}

std::string chooseDictionary(const std::vector<std::string>& available,
                             const std::vector<std::string>& languages)
{
    // Sorted so that the choice does not depend on the order of the caller's list.
    std::vector<std::string> sorted = available;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> wanted = languages;
    wanted.push_back("en_US");
    // With de_AT wanted and de_CH, de_DE and en_US available, no name matches exactly, then "de"
    // leads to de_DE. All forms of one language are tried before the next language.
    for (const auto& language : wanted) {
        for (const auto& name : sorted)
            if (equalsNoCase(name, language))
                return name;
        if (auto name = firstOfLanguage(sorted, languagePart(language)); !name.empty())
            return name;
    }
    return sorted.empty() ? std::string() : sorted.front();
}

std::unique_ptr<SpellChecker> openSpellChecker(const SpellSetup& setup, std::string& error)
{
    const fs::path folder = setup.dictionaryFolder.empty() ? fs::path(kSystemDictionaryFolder)
                                                           : setup.dictionaryFolder;
    const auto dictionaries = dictionariesIn(folder);
    std::vector<std::string> names;
    for (const auto& entry : dictionaries)
        names.push_back(entry.first);
    const std::string chosen = chooseDictionary(names, setup.languages);
    if (chosen.empty()) {
        error = std::string(kNoDictionaryText) + folder.string();
        return nullptr;
    }
    // The chosen name is one of the map's keys, so at cannot throw here.
    const DictionaryFiles& files = dictionaries.at(chosen);
    // Checked beforehand because Hunspell's constructor returns no status that would show a file
    // it could not open.
    if (!readable(files.aff) || !readable(files.dic)) {
        error = std::string(kNoDictionaryText) + folder.string();
        return nullptr;
    }
    auto hunspell = std::make_unique<Hunspell>(files.aff.c_str(), files.dic.c_str());
    auto codec = DictionaryCodec::forEncoding(hunspell->get_dict_encoding());
    if (!codec) {
        error = std::string(kUnknownEncodingText) + files.aff.string() + " (" +
                hunspell->get_dict_encoding() + ")";
        return nullptr;
    }
    error.clear();
    return std::make_unique<HunspellChecker>(std::move(hunspell), std::move(codec), setup.userWordsFile);
}

} // namespace tarvelo::platform
