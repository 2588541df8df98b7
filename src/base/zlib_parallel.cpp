#include "base/zlib_parallel.h"

#include "base/format_error.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelp {
namespace {

// Small enough that the last pieces leave no thread idle for long, as pigz cuts its blocks.
constexpr std::size_t kPiece = std::size_t{128} << 10;
constexpr std::size_t kWindow = std::size_t{1} << 15;
// Room for a piece that does not shrink, the flush's empty block and a margin.
const std::size_t kPieceBound = compressBound(kPiece) + 64;
// A stored block holds at most this much.
constexpr std::size_t kStoredBlock = 65535;

// Samples taken to see whether a piece is worth deflating at all: already compressed game
// files (images, sounds, archives) come out of deflate no smaller, only much later.
constexpr std::size_t kSamples = 4;
constexpr std::size_t kSampleBytes = std::size_t{4} << 10;

// A raw deflate stream kept for many pieces, so its tables are allocated once.
class Deflater {
public:
    explicit Deflater(int level) {
        if (deflateInit2(&z_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw FormatError("zlib: cannot start compressing");
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Deflates `input` after `dictionary` into `output`, ending with a sync flush: byte-aligned
    // and not final. Returns the bytes written.
    std::size_t Deflate(ByteView input, ByteView dictionary, std::span<std::uint8_t> output) {
        if (deflateReset(&z_) != Z_OK)
            throw FormatError("zlib: cannot restart compressing");
        if (!dictionary.empty() &&
            deflateSetDictionary(&z_, dictionary.data(), static_cast<uInt>(dictionary.size())) !=
                Z_OK)
            throw FormatError("zlib: cannot set the dictionary");
        z_.next_in = const_cast<Bytef*>(input.data());
        z_.avail_in = static_cast<uInt>(input.size());
        z_.next_out = output.data();
        z_.avail_out = static_cast<uInt>(output.size());
        if (deflate(&z_, Z_SYNC_FLUSH) != Z_OK || z_.avail_in != 0 || z_.avail_out == 0)
            throw FormatError("zlib: compressing a piece failed");
        return output.size() - z_.avail_out;
    }

private:
    z_stream z_{};
};

// Bytes left uninitialised: every one is written before it is read.
using Buffer = std::unique_ptr<std::uint8_t[]>;

Buffer NewBuffer(std::size_t size) {
    return Buffer(new std::uint8_t[size]);
}

// The piece as stored blocks: byte-aligned and not final, like a flushed deflated piece.
std::size_t Store(ByteView input, std::uint8_t* out) {
    std::uint8_t* at = out;
    do {
        const auto length = static_cast<std::uint16_t>(std::min(input.size(), kStoredBlock));
        *at++ = 0x00; // not final, stored, padded to the byte
        *at++ = static_cast<std::uint8_t>(length);
        *at++ = static_cast<std::uint8_t>(length >> 8);
        *at++ = static_cast<std::uint8_t>(~length);
        *at++ = static_cast<std::uint8_t>(~length >> 8);
        std::memcpy(at, input.data(), length);
        at += length;
        input = input.subspan(length);
    } while (!input.empty());
    return static_cast<std::size_t>(at - out);
}

// One piece: what was read, the window before it, and what it became.
struct Slot {
    Buffer input = NewBuffer(kPiece);
    std::size_t length = 0;
    Buffer dictionary = NewBuffer(kWindow);
    std::size_t dictionaryLength = 0;
    bool probe = true;
    Buffer output = NewBuffer(kPieceBound);
    std::size_t outputLength = 0;
    uLong adler = 1;
    // under the queue's lock
    bool done = false;
    std::exception_ptr error;
};

// A compressing thread's own streams, kept warm in its core's cache from piece to piece.
struct Streams {
    explicit Streams(int level)
        : deflater(level)
        , probe(1) {}
    Deflater deflater;
    Deflater probe;
    Buffer scratch = NewBuffer(compressBound(kSampleBytes) + 64);
};

// Whether a quick deflate of a few samples saves under 2 %: then deflating the whole piece at
// a high level would not pay for itself either.
bool LooksIncompressible(Streams& streams, ByteView piece) {
    if (piece.size() < kSamples * kSampleBytes)
        return false;
    std::size_t in = 0;
    std::size_t out = 0;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::size_t at = (piece.size() - kSampleBytes) * i / (kSamples - 1);
        in += kSampleBytes;
        out += streams.probe.Deflate(piece.subspan(at, kSampleBytes), {},
                                     {streams.scratch.get(), compressBound(kSampleBytes) + 64});
    }
    return out * 50 >= in * 49;
}

void Compress(Streams& streams, Slot& slot) {
    const ByteView input(slot.input.get(), slot.length);
    slot.adler = adler32(1, input.data(), static_cast<uInt>(input.size()));
    slot.outputLength =
        slot.probe && LooksIncompressible(streams, input)
            ? Store(input, slot.output.get())
            : streams.deflater.Deflate(input, {slot.dictionary.get(), slot.dictionaryLength},
                                       {slot.output.get(), kPieceBound});
}

// Pieces waiting for a thread, in order, and the threads that take them: as many as asked,
// each keeping its streams.
class Workers {
public:
    Workers(unsigned count, int level) {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back(
                [this, streams = std::make_shared<Streams>(level)] { Run(*streams); });
    }
    // Pieces still waiting are dropped: only a failure leaves any.
    ~Workers() {
        {
            std::scoped_lock lock(mutex_);
            stop_ = true;
            waiting_.clear();
        }
        work_.notify_all();
        threads_.clear(); // joins
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void Add(Slot& slot) {
        {
            std::scoped_lock lock(mutex_);
            slot.done = false;
            slot.error = nullptr;
            waiting_.push_back(&slot);
        }
        work_.notify_one();
    }

    // Waits for the piece, and raises what stopped it.
    void Wait(Slot& slot) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&slot] { return slot.done; });
        if (slot.error)
            std::rethrow_exception(slot.error);
    }

private:
    void Run(Streams& streams) {
        for (;;) {
            Slot* slot = nullptr;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
                if (waiting_.empty())
                    return;
                slot = waiting_.front();
                waiting_.pop_front();
            }
            std::exception_ptr error;
            try {
                Compress(streams, *slot);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::scoped_lock lock(mutex_);
                slot->error = error;
                slot->done = true;
            }
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable finished_;
    std::deque<Slot*> waiting_;
    bool stop_ = false;
    std::vector<std::jthread> threads_; // last: joined before the rest goes
};

std::size_t ReadFull(const ChunkReader& read, std::span<std::uint8_t> piece) {
    std::size_t filled = 0;
    while (filled < piece.size()) {
        const std::size_t n = read(piece.subspan(filled));
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}

} // namespace

std::uint64_t ZlibCompressParallel(const ChunkReader& read, const ChunkWriter& write, int level,
                                   unsigned threads) {
    threads = std::max(threads, 1u);
    // the zlib header of a 32 KiB window, its level hint, and the check that makes it a
    // multiple of 31
    const int hint = level == Z_DEFAULT_COMPRESSION ? 2
                     : level < 2                    ? 0
                     : level < 6                    ? 1
                     : level == 6                   ? 2
                                                    : 3;
    const unsigned flags = static_cast<unsigned>(hint) << 6;
    const std::uint8_t header[2] = {0x78,
                                    static_cast<std::uint8_t>(flags + 31 - (0x7800 + flags) % 31)};
    write(header);
    std::uint64_t written = sizeof header;
    uLong adler = 1;

    // Twice as many pieces as threads and more, so that a piece finished early never leaves a
    // thread waiting for the oldest one; the slots serve every piece, so memory stays flat and
    // is touched once.
    const std::size_t slotCount = 2 * std::size_t{threads} + 2;
    std::vector<std::unique_ptr<Slot>> slots;
    for (std::size_t i = 0; i < slotCount; ++i)
        slots.push_back(std::make_unique<Slot>());
    Workers workers(threads, level); // after the slots: gone before them
    std::size_t first = 0;           // the oldest piece in flight
    std::size_t next = 0;            // the piece to read next
    // Data that deflates well goes on doing so: only after a piece that did not, or before
    // any is known, are the samples worth their time.
    bool probe = true;
    const auto finishFirst = [&] {
        Slot& slot = *slots[first % slotCount];
        workers.Wait(slot);
        probe = slot.outputLength * 10 >= slot.length * 9;
        write({slot.output.get(), slot.outputLength});
        written += slot.outputLength;
        adler = adler32_combine(adler, slot.adler, static_cast<z_off_t>(slot.length));
        ++first;
    };
    while (true) {
        if (next - first == slotCount)
            finishFirst();
        Slot& slot = *slots[next % slotCount];
        slot.length = ReadFull(read, {slot.input.get(), kPiece});
        if (slot.length == 0)
            break;
        // the window before this piece: the end of the previous one, which its own thread
        // only reads
        slot.dictionaryLength = 0;
        if (next > 0) {
            const Slot& previous = *slots[(next - 1) % slotCount];
            slot.dictionaryLength = std::min(previous.length, kWindow);
            std::memcpy(slot.dictionary.get(),
                        previous.input.get() + previous.length - slot.dictionaryLength,
                        slot.dictionaryLength);
        }
        slot.probe = probe;
        workers.Add(slot);
        ++next;
    }
    while (first < next)
        finishFirst();
    // an empty final block with fixed codes, then the Adler-32 of all the data, big-endian
    const std::uint8_t trailer[6] = {0x03,
                                     0x00,
                                     static_cast<std::uint8_t>(adler >> 24),
                                     static_cast<std::uint8_t>(adler >> 16),
                                     static_cast<std::uint8_t>(adler >> 8),
                                     static_cast<std::uint8_t>(adler)};
    write(trailer);
    return written + sizeof trailer;
}

} // namespace kelp
