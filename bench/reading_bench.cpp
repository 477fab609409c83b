// Reading a Blue Wave packet: opening the document, sorting an area, Find,
// and showing a long message, each against plain reads of the same bytes
// (or, for sorting, a plain std::sort of the same keys).

#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "bluewave/packet_files.h"
#include "bluewave/records.h"
#include "bluewave/tarvelo_doc.h"
#include "packets/unpack.h"
#include "platform/document.h"
#include "reading/find.h"
#include "reading/navigator.h"
#include "reading/sorting.h"

namespace tarvelo::bench {

namespace {

using bluewave::CTarveloDoc;
using bluewave::FtiRecord;

// A packet window as the application makes it: the navigator enters the packet.
class Window {
public:
    // The navigator is built from the store and the prompter, so env_ and prompter_ have to be
    // declared before nav_: members are initialised in declaration order, whatever order this list
    // has.
    explicit Window(const std::string& name) : env_(name), nav_(env_.store(), prompter_) {}

    // Replaces the current document with a new one on packetDir. The returned reference is good
    // until the next open() or close(), which destroy the document behind it.
    CTarveloDoc& open(const fs::path& packetDir)
    {
        // Without this the assignment below would build the new document while the old one was
        // still alive.
        doc_.reset();
        doc_ = std::make_unique<CTarveloDoc>(env_.store(), prompter_, yield_, &template_);
        bluewave::DocHooks hooks;
        hooks.packetEntry = &nav_;
        // The hooks go in before onOpenDocument, so the navigator is already in place when the
        // packet is entered.
        doc_->setHooks(hooks);
        packets::CurrentPacket current;
        current.tempDirectory = packetDir;
        current.archiveType = packets::ArchiveType::Zip;
        // The id only forms the document's name, "RANDOM.SU1" for a packet called RANDOM. The
        // files themselves are handed over already unpacked, through current.tempDirectory.
        const auto id = bluewave::findPacketId(packetDir).value_or("PACKET");
        // A failed open throws, so callers can use the returned document without a check of their
        // own.
        if (!doc_->onOpenDocument((env_.dir() / (id + ".SU1")).string(), current))
            throw std::runtime_error("the packet did not open: " + packetDir.string());
        return *doc_;
    }

    // After this doc() has nothing to refer to until open() is called again.
    void close() { doc_.reset(); }

    // Leaves the Personal list the packet may have opened on.
    void enterFirstArea()
    {
        // Needs an open document and at least one .MIX record, since front() of an empty list is
        // undefined. Afterwards the document's position holds the area that the sorting, Find and
        // display benchmarks work on.
        const auto mix = bluewave::readMix(doc_->packetFile(".MIX"));
        nav_.enterArea(*doc_, mix.front());
    }

    Environment& env() { return env_; }
    AgreeingPrompter& prompter() { return prompter_; }
    reading::Navigator& navigator() { return nav_; }
    CTarveloDoc& doc() { return *doc_; }

private:
    Environment env_;
    AgreeingPrompter prompter_;
    platform::NoYield yield_;
    platform::DocumentTemplate template_;
    reading::Navigator nav_;
    // Declared last and so destroyed first, while the store, prompter, yield, template and
    // navigator it was given still exist.
    std::unique_ptr<CTarveloDoc> doc_;
};

// Collects the current area's .FTI records in file order. They form one unbroken run, so record i
// lies i record sizes after the area's offset. The run must lie wholly within the file, because
// each result is dereferenced directly. It reads record by record, which is why the benchmarks
// call it before their timed loops.
std::vector<FtiRecord> areaRecords(const CTarveloDoc& doc)
{
    const auto& area = doc.position().area;
    std::vector<FtiRecord> out;
    for (std::size_t i = 0; i < area.total(); ++i)
        out.push_back(*bluewave::readFti(doc.packetFile(".FTI"), area.ftiOffset() + i * FtiRecord::kSize));
    return out;
}

// Reference for opening: the whole .FTI through stdio's buffer.
[[gnu::noinline]] std::uint64_t readFilePlain(const fs::path& file)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + file.string());
    static char buffer[64 * 1024];
    std::uint64_t sum = 0;
    std::size_t n = 0;
    // The sum is no checksum; it only makes the result depend on the data read. A file of 100000
    // bytes comes in blocks of 65536 and 34464, adding those lengths and the last byte of each
    // block. As n is above zero here, buffer[n - 1] exists.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        sum += static_cast<unsigned char>(buffer[n - 1]) + n;
    std::fclose(f);
    return sum;
}

// Reference for Find: every message text of the area, in file order,
// through stdio's buffer.
[[gnu::noinline]] std::uint64_t readTextsPlain(const fs::path& dat, const std::vector<FtiRecord>& records)
{
    std::FILE* f = std::fopen(dat.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + dat.string());
    static char buffer[64 * 1024];
    // This must come before the first read of the stream. The buffer is static, so it surely
    // outlives the stream that uses it.
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    std::vector<char> text;
    std::uint64_t bytes = 0;
    // The position where the stream stands, starting at 0 like the newly opened file. After a text
    // at 0 with 300 bytes it is 300: a next text at 300 is read straight on, one at 450 needs a
    // seek.
    std::uint64_t at = 0;
    for (const FtiRecord& r : records) {
        text.resize(r.textLength());
        // texts follow each other; a seek per message would cost a system call
        if (r.textOffset() != at)
            std::fseek(f, static_cast<long>(r.textOffset()), SEEK_SET);
        // A short read moves the position only by the bytes that came, so the next text is
        // compared with where the stream really stands.
        const std::size_t n = std::fread(text.data(), 1, text.size(), f);
        bytes += n;
        at = r.textOffset() + n;
    }
    std::fclose(f);
    return bytes;
}

// Reference for display: the message's bytes with one open, read and close.
[[gnu::noinline]] std::size_t readRangePlain(const fs::path& file, std::uint64_t offset, std::size_t length)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot read " + file.string());
    std::string bytes(length, '\0');
    // pread takes the offset itself, which saves a seek. A short read is returned as its smaller
    // count and an error as 0, and the caller's comparison with the expected length catches both.
    const ssize_t n = ::pread(fd, bytes.data(), length, static_cast<off_t>(offset));
    ::close(fd);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

// Sorts in place, so the caller has to pass a copy if it needs the unsorted keys again.
[[gnu::noinline]] void sortKeysPlain(std::vector<std::string>& keys)
{
    std::sort(keys.begin(), keys.end());
}

void BM_OpenBlueWave(benchmark::State& state, std::uint64_t count)
{
    const fs::path pristine = randomBlueWavePacket(count, 8);
    Window window("open-" + std::to_string(count));
    const fs::path packet = window.env().root() / "TQBENCH1";
    const fs::path fti = pristine / "RANDOM.FTI";
    PairTimer timer(state, "open_bluewave/" + std::to_string(count));
    for (auto _ : state) {
        // Closing here keeps the destruction of the previous document out of the timed open, and
        // the files are replaced only once that document is gone.
        window.close();
        copyPacket(pristine, packet, {"RANDOM.DAT"});
        std::uint64_t sum = 0;
        timer.engine([&] { window.open(packet); });
        // Reads the .FTI of the pristine packet, not that of the copy the document has just
        // opened.
        timer.reference([&] { sum = readFilePlain(fti); });
        timer.endIteration();
        benchmark::DoNotOptimize(sum);
        // The right count alone is not enough: the open must also have ended with a message text
        // on show.
        if (window.doc().numberOfMessages() != count || window.doc().messageText().empty())
            state.SkipWithError("the packet did not open on a message");
    }
    window.close();
    timer.report();
    state.counters["messages"] = benchmark::Counter(static_cast<double>(count));
    // Scales the time to 10000 messages so that sizes can be compared: 0.02 seconds for 50000
    // messages is 20 ms, or 4 ms per 10000.
    state.counters["per_10k_ms"] =
        benchmark::Counter(timer.engineSecondsPerIteration() * 1000 * 10000 / static_cast<double>(count));
}

void BM_SortBySubject(benchmark::State& state, std::uint64_t count)
{
    Window window("sort-" + std::to_string(count));
    const fs::path packet = copyPacket(randomBlueWavePacket(count, 1), window.env().root() / "TQBENCH2",
                                       {"RANDOM.DAT"});
    CTarveloDoc& doc = window.open(packet);
    window.enterFirstArea();
    // The reference sorts one key per message of this area, so a message elsewhere would make the
    // reported count wrong.
    if (doc.position().area.total() != count)
        throw std::runtime_error("the area does not hold every message");
    // The keys are built once, before the timing, so the reference measures the sorting alone.
    std::vector<std::string> keys;
    for (const FtiRecord& r : areaRecords(doc))
        keys.push_back(reading::sortKey(r, reading::kSortSubject, 0));

    PairTimer timer(state, "sort_subject/" + std::to_string(count));
    for (auto _ : state) {
        bool sorted = false;
        // A new copy for each iteration; otherwise the second one would sort keys that are already
        // in order.
        std::vector<std::string> copy = keys;
        timer.engine([&] {
            sorted = reading::sortArea(doc, reading::kSortSubject, window.env().store(), window.prompter());
        });
        timer.reference([&] { sortKeysPlain(copy); });
        timer.endIteration();
        if (!sorted)
            state.SkipWithError("sortArea failed");
    }
    timer.report();
    state.counters["messages"] = benchmark::Counter(static_cast<double>(count));
}

void BM_FindAbsentPhrase(benchmark::State& state, std::uint64_t count)
{
    Window window("find-" + std::to_string(count));
    const fs::path packet = copyPacket(randomBlueWavePacket(count, 1), window.env().root() / "TQBENCH3",
                                       {"RANDOM.DAT"});
    CTarveloDoc& doc = window.open(packet);
    window.enterFirstArea();
    // Collected before the loop, so the reference spends its time on the texts and not on looking
    // up where they are.
    const std::vector<FtiRecord> records = areaRecords(doc);
    const fs::path dat = doc.packetFile(".DAT");
    constexpr int kEverywhere = reading::find_in::kFrom | reading::find_in::kTo |
                                reading::find_in::kSubject | reading::find_in::kText;

    PairTimer timer(state, "find_absent/" + std::to_string(count));
    std::uint64_t textBytes = 0;
    for (auto _ : state) {
        std::vector<std::uint32_t> found;
        // A phrase that occurs nowhere gives the search no match to stop at. The check below makes
        // sure that the generated texts really lack it.
        timer.engine([&] { found = reading::findMatches(doc, "QUUXLY ZORBLAT", kEverywhere); });
        timer.reference([&] { textBytes = readTextsPlain(dat, records); });
        timer.endIteration();
        if (!found.empty())
            state.SkipWithError("the absent phrase was found");
    }
    timer.report();
    state.counters["messages"] = benchmark::Counter(static_cast<double>(records.size()));
    // 1 << 20 is 1048576, so 3145728 bytes are reported as 3. The value is that of the last
    // iteration.
    state.counters["text_mib"] = benchmark::Counter(static_cast<double>(textBytes) / (1 << 20));
}

void BM_ShowLongMessage(benchmark::State& state, std::size_t textBytes)
{
    Window window("show-" + std::to_string(textBytes));
    // No shared files are named here, unlike in the other benchmarks of this group.
    const fs::path packet = copyPacket(longMessagePacket(textBytes), window.env().root() / "TQBENCH4");
    CTarveloDoc& doc = window.open(packet);
    window.enterFirstArea();
    // A copy, not a reference: the vector that areaRecords returns is gone at the end of this
    // statement.
    const FtiRecord first = areaRecords(doc).front();
    const fs::path dat = doc.packetFile(".DAT");

    PairTimer timer(state, "show_message/" + std::to_string(textBytes));
    for (auto _ : state) {
        std::size_t got = 0;
        timer.engine([&] { doc.showMessage(0); });
        // Leaves out the first byte of the stored text. For a message of 100000 bytes the record
        // has to give a length of 100001, and the 100000 bytes after the first are read.
        timer.reference([&] { got = readRangePlain(dat, first.textOffset() + 1, first.textLength() - 1); });
        timer.endIteration();
        // The shown text must be longer than the raw one; equal length already counts as a
        // failure.
        if (got != textBytes || doc.messageText().size() <= textBytes)
            state.SkipWithError("the message was not shown whole");
    }
    timer.report();
    state.counters["text_bytes"] = benchmark::Counter(static_cast<double>(textBytes));
    state.counters["shown_bytes"] = benchmark::Counter(static_cast<double>(doc.messageText().size()));
    // The prompter belongs to the window, so its count also covers the opening of the packet.
    state.counters["questions"] = benchmark::Counter(window.prompter().asked);
}

} // namespace

void registerReadingBenchmarks(const Scale& scale)
{
    for (const std::uint64_t count : scale.openCounts)
        configured(benchmark::RegisterBenchmark(("open_bluewave/" + std::to_string(count)).c_str(),
                                                BM_OpenBlueWave, count));
    for (const std::uint64_t count : scale.areaCounts)
        configured(benchmark::RegisterBenchmark(("sort_subject/" + std::to_string(count)).c_str(),
                                                BM_SortBySubject, count));
    for (const std::uint64_t count : scale.areaCounts)
        configured(benchmark::RegisterBenchmark(("find_absent/" + std::to_string(count)).c_str(),
                                                BM_FindAbsentPhrase, count));
    // The unit is set after configured() has returned, so microseconds replace any unit chosen
    // there.
    configured(benchmark::RegisterBenchmark(("show_message/" + std::to_string(scale.displayBytes)).c_str(),
                                            BM_ShowLongMessage, scale.displayBytes))
        ->Unit(benchmark::kMicrosecond);
}

} // namespace tarvelo::bench
