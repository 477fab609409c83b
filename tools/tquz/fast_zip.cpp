#include "fast_zip.h"

#include "failure.h"
#include "messages.h"

#include <archive_entry.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tquz {
namespace {

constexpr size_t kChunk = 1 << 20;

// Left uninitialised: every byte is written before it is read.
using Chunk = std::unique_ptr<unsigned char[]>;
Chunk newChunk()
{
    return Chunk(new unsigned char[kChunk]);
}

// The fsync that ends every file would otherwise find the whole file still to write.
constexpr uint64_t kWritebackStep = 8 << 20;
constexpr uint64_t kEarlyFlushFrom = 32 << 20;

// The entry's compressed bytes, a chunk at a time.
class EntryInput {
public:
    EntryInput(int fd, uint64_t offset, uint64_t size) : fd_(fd), offset_(offset), left_(size) {}

    // Fills the front of into; nothing when the archive cannot be read.
    std::optional<size_t> next(std::span<unsigned char> into)
    {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left_, into.size()));
        size_t got = 0;
        while (got < want) {
            const ssize_t read = pread(fd_, into.data() + got, want - got, static_cast<off_t>(offset_ + got));
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0)
                return std::nullopt;
            got += static_cast<size_t>(read);
        }
        offset_ += got;
        left_ -= got;
        return got;
    }
    bool atEnd() const { return left_ == 0; }

private:
    int fd_;
    uint64_t offset_;
    uint64_t left_;
};

// Every fsync has the disk flush its own cache, which for a big file takes long.
// Flushed in steps on a thread of its own while the file is still being inflated,
// the file leaves its fsync little to wait for.
class EarlyFlush {
public:
    explicit EarlyFlush(int fd) : fd_(fd)
    {
        try {
            flusher_ = std::thread([this] { flushInSteps(); });
        } catch (const std::system_error&) {
            // No thread to be had: the fsync at the end does it all.
        }
    }
    EarlyFlush(const EarlyFlush&) = delete;
    EarlyFlush& operator=(const EarlyFlush&) = delete;
    ~EarlyFlush() { stop(); }

    void written(uint64_t total)
    {
        {
            const std::lock_guard lock(mutex_);
            written_ = total;
        }
        changed_.notify_all();
    }

    // The errno of a flush that failed, or 0. Such an error is reported once only,
    // so it must not be lost here.
    int stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (flusher_.joinable())
            flusher_.join();
        return error_;
    }

private:
    static constexpr uint64_t kStep = 16 << 20;

    void flushInSteps()
    {
        std::unique_lock lock(mutex_);
        uint64_t flushed = 0;
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || written_ >= flushed + kStep; });
            if (stop_)
                return;
            const uint64_t target = written_;
            lock.unlock();
            const int error = diskCalls().fsync(fd_) == 0 ? 0 : errno;
            lock.lock();
            if (error != 0) {
                error_ = error;
                return;
            }
            flushed = target;
        }
    }

    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t written_ = 0;
    bool stop_ = false;
    int error_ = 0;
    std::thread flusher_;
};

// The extracted file: every byte goes into its CRC and through the program's disk calls.
class EntryOutput {
public:
    EntryOutput(int fd, const std::string& shown, uint64_t expectedSize, EarlyFlush* earlyFlush)
        : fd_(fd), shown_(shown), expectedSize_(expectedSize), earlyFlush_(earlyFlush)
    {
    }

    // False when the bytes would run past the size the directory gives.
    bool put(std::span<const unsigned char> bytes)
    {
        if (bytes.size() > expectedSize_ - written_)
            return false;
        crc_ = crc32_gzip_refl(crc_, bytes.data(), bytes.size());
        writeAllOrFail(fd_, bytes.data(), bytes.size(), shown_, msg::kCannotWriteFile);
        written_ += bytes.size();
        if (written_ - startedWriteback_ >= kWritebackStep) {
            // Only a hint to the kernel: fsync still reports any error.
            const auto pending = static_cast<off_t>(written_ - startedWriteback_);
            sync_file_range(fd_, static_cast<off_t>(startedWriteback_), pending, SYNC_FILE_RANGE_WRITE);
            startedWriteback_ = written_;
            if (earlyFlush_)
                earlyFlush_->written(written_);
        }
        return true;
    }
    bool complete(uint32_t expectedCrc) const { return written_ == expectedSize_ && crc_ == expectedCrc; }

private:
    int fd_;
    const std::string& shown_;
    uint64_t expectedSize_;
    uint64_t written_ = 0;
    uint64_t startedWriteback_ = 0;
    uint32_t crc_ = 0;
    EarlyFlush* earlyFlush_;
};

// Two chunk buffers: one is written (and its CRC taken) by a second thread while
// the next is filled. A failing write comes back as its Failure at the next hand-over.
// An entry of one chunk is written where it is filled: a thread would cost more.
class OverlappedOutput {
public:
    OverlappedOutput(EntryOutput& output, std::array<unsigned char*, 2> buffers, bool overlapped)
        : output_(output), buffers_(buffers)
    {
        if (!overlapped)
            return;
        try {
            writer_ = std::thread([this] { writeHandedOver(); });
        } catch (const std::system_error&) {
            // No second thread to be had: every chunk is written where it is filled.
        }
    }
    OverlappedOutput(const OverlappedOutput&) = delete;
    OverlappedOutput& operator=(const OverlappedOutput&) = delete;
    ~OverlappedOutput()
    {
        if (!writer_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }

    std::span<unsigned char> freeBuffer() { return {buffers_[filling_], kChunk}; }

    // Hands the first `used` bytes of freeBuffer() over; false once the output has refused bytes.
    bool handOver(size_t used)
    {
        const std::span<const unsigned char> chunk(buffers_[filling_], used);
        if (!writer_.joinable())
            return accepted_ = accepted_ && output_.put(chunk);
        if (!waitForWriting())
            return false;
        {
            const std::lock_guard lock(mutex_);
            chunk_ = chunk;
            handedOver_ = true;
        }
        changed_.notify_all();
        filling_ ^= 1;
        return true;
    }

    // Waits until what was handed over is written.
    bool waitForWriting()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !handedOver_; });
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
        return accepted_;
    }

private:
    void writeHandedOver()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return handedOver_ || stop_; });
            if (!handedOver_)
                return;
            const auto chunk = chunk_;
            lock.unlock();
            bool accepted = false;
            std::exception_ptr failure;
            try {
                accepted = output_.put(chunk);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            accepted_ = accepted_ && accepted;
            if (!failure_)
                failure_ = failure;
            handedOver_ = false;
            changed_.notify_all();
        }
    }

    EntryOutput& output_;
    std::array<unsigned char*, 2> buffers_;
    size_t filling_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::span<const unsigned char> chunk_;
    bool handedOver_ = false;
    bool stop_ = false;
    bool accepted_ = true;
    std::exception_ptr failure_;
    std::thread writer_;
};

bool copyStored(EntryInput& input, OverlappedOutput& output)
{
    while (!input.atEnd()) {
        const auto got = input.next(output.freeBuffer());
        if (!got || !output.handOver(*got))
            return false;
    }
    return true;
}

bool inflateDeflated(EntryInput& input, OverlappedOutput& output, inflate_state* state, unsigned char* in)
{
    isal_inflate_init(state);
    for (;;) {
        if (state->avail_in == 0 && !input.atEnd()) {
            const auto got = input.next({in, kChunk});
            if (!got)
                return false;
            state->next_in = in;
            state->avail_in = static_cast<uint32_t>(*got);
        }
        const auto out = output.freeBuffer();
        state->next_out = out.data();
        state->avail_out = static_cast<uint32_t>(out.size());
        const uint32_t inputBefore = state->avail_in;
        if (isal_inflate(state) != ISAL_DECOMP_OK)
            return false;
        const size_t produced = out.size() - state->avail_out;
        if (!output.handOver(produced))
            return false;
        if (state->block_state == ISAL_BLOCK_FINISH)
            return true;
        // Room left for output and no input to come: the stream stops short. A call
        // that neither takes nor gives a byte would loop for ever on hostile input.
        const bool starved = state->avail_out > 0 && state->avail_in == 0 && input.atEnd();
        if (starved || (produced == 0 && state->avail_in == inputBefore))
            return false;
    }
}

}  // namespace

// Made once and kept for every entry: an inflate state is some 100 KB.
struct FastZip::Scratch {
    inflate_state state;
    Chunk input = newChunk();
    std::array<Chunk, 2> output{newChunk(), newChunk()};
};

FastZip::~FastZip() = default;

FastZip::FastZip(const std::string& archivePath) : archive_(open(archivePath.c_str(), O_RDONLY | O_CLOEXEC))
{
    struct stat st {};
    if (archive_.get() < 0 || fstat(archive_.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    archiveSize_ = static_cast<uint64_t>(st.st_size);
    auto places = readCentralDirectory(archive_.get(), archiveSize_);
    if (!places)
        return;
    places_ = std::move(*places);
    constexpr size_t kRepeated = SIZE_MAX;
    for (size_t i = 0; i < places_.size(); ++i) {
        const auto [at, added] = byName_.try_emplace(places_[i].name, i);
        if (!added)
            at->second = kRepeated;
    }
    std::erase_if(byName_, [](const auto& item) { return item.second == kRepeated; });
}

bool FastZip::extract(archive_entry* entry, int fd, const std::string& shown)
{
    const char* name = archive_entry_pathname(entry);
    if (!name || archive_entry_filetype(entry) != AE_IFREG || archive_entry_is_encrypted(entry))
        return false;
    const auto found = byName_.find(name);
    if (found == byName_.end())
        return false;
    const ZipEntryPlace& place = places_[found->second];
    if ((place.flags & kZipFlagEncrypted) ||
        (place.method != kZipMethodDeflated &&
         !(place.method == kZipMethodStored && place.compressedSize == place.size)) ||
        (archive_entry_size_is_set(entry) && static_cast<uint64_t>(archive_entry_size(entry)) != place.size))
        return false;
    const auto dataOffset = entryDataOffset(archive_.get(), archiveSize_, place);
    if (!dataOffset)
        return false;

    if (!scratch_)
        scratch_ = std::make_unique<Scratch>();
    std::optional<EarlyFlush> earlyFlush;
    if (place.size > kEarlyFlushFrom)
        earlyFlush.emplace(fd);
    EntryInput input(archive_.get(), *dataOffset, place.compressedSize);
    EntryOutput output(fd, shown, place.size, earlyFlush ? &*earlyFlush : nullptr);
    OverlappedOutput overlapped(output, {scratch_->output[0].get(), scratch_->output[1].get()}, place.size > kChunk);
    const bool copied = place.method == kZipMethodStored
                            ? copyStored(input, overlapped)
                            : inflateDeflated(input, overlapped, &scratch_->state, scratch_->input.get());
    // Even bytes that will be thrown away must have been written without a disk error.
    const bool written = overlapped.waitForWriting();
    if (const int error = earlyFlush ? earlyFlush->stop() : 0)
        failErrno(shown, msg::kCannotWriteFile, error);
    return copied && written && output.complete(place.crc);
}

}  // namespace tquz
