/*
 * Compresses a byte stream into one gzip member, either on the calling thread or across a thread
 * pool. GzipOutput holds the header, the deflate bytes and the trailer in one buffer, and passes
 * that buffer to the sink each time it fills and once more at the end. GzipWriter runs a single
 * raw deflate stream and keeps the CRC and length of its input. ParallelGzipWriter cuts the input
 * into blocks and compresses each one on the pool, using the previous block's last 32 KiB as a
 * dictionary. It appends the results in submission order, so together they form one deflate
 * stream. Both writers need finish called once, after the last write, for the output to be
 * complete.
 */
#include "vlproj/gzip_writer.hpp"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>

#include <zlib.h>

#include "vlproj/gzip_format.hpp"
#include "vlproj/thread_pool.hpp"

namespace vlproj {

// The header has no flags, a zero modification time and an unknown system. It is only buffered
// here and reaches the sink with the first drain.
GzipOutput::GzipOutput(ByteSink& sink) : sink_(sink) {
    const unsigned char header[gzip::header_size] = {
        gzip::id1, gzip::id2, gzip::method_deflate, 0, 0, 0, 0, 0, 0, gzip::os_unknown};
    std::copy_n(header, sizeof header, buffer_);
    used_ = sizeof header;
}

// The count is cleared before the sink is called, so a failed write drops these bytes instead of
// sending them again on the next drain.
std::optional<std::string> GzipOutput::drain() {
    if (used_ == 0) return std::nullopt;
    const std::size_t count = used_;
    used_ = 0;
    return sink_.write(reinterpret_cast<const char*>(buffer_), count);
}

std::optional<std::string> GzipOutput::drain_if_full() {
    if (used_ < sizeof buffer_) return std::nullopt;
    return drain();
}

// Copies in pieces no larger than the free room and passes the buffer on each time it fills. A
// sink error stops the copy partway.
std::optional<std::string> GzipOutput::append(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t n = std::min(size, room_size());
        std::copy_n(data, n, room());
        commit(n);
        data += n;
        size -= n;
        if (auto error = drain_if_full()) return error;
    }
    return std::nullopt;
}

// ISIZE keeps only the low 32 bits of the length, so 5 GiB of input is stored as 1 GiB.
std::optional<std::string> GzipOutput::finish(std::uint32_t crc, std::uint64_t length) {
    unsigned char trailer[gzip::trailer_size];
    gzip::store_le32(trailer, crc);
    gzip::store_le32(trailer + 4, static_cast<std::uint32_t>(length));
    if (auto error = append(trailer, sizeof trailer)) return error;
    return drain();
}

struct GzipWriter::State {
    explicit State(ByteSink& sink) : output(sink) {
        // A negative window size gives raw deflate with no zlib header of its own. If the init
        // fails, ok stays false and every run answers out of memory.
        ok = deflateInit2(&stream, 6, Z_DEFLATED, gzip::raw_window_bits, 8, Z_DEFAULT_STRATEGY) ==
             Z_OK;
    }
    ~State() {
        if (ok) deflateEnd(&stream);
    }

    // Runs deflate over the pending input with `flush`, passing full
    // buffers on, until the input is used up (or the stream has ended).
    std::optional<std::string> run(int flush) {
        if (!ok) return std::string("out of memory");
        for (;;) {
            // Deflate writes straight into the buffer's free room, and the part it filled is
            // committed just below.
            stream.next_out = output.room();
            stream.avail_out = static_cast<uInt>(output.room_size());
            const int result = deflate(&stream, flush);
            output.commit(output.room_size() - stream.avail_out);
            if (auto error = output.drain_if_full()) return error;
            if (result == Z_STREAM_END) return std::nullopt;
            // Z_BUF_ERROR only means no progress was possible on this call. With Z_FINISH the loop
            // keeps going until Z_STREAM_END, draining each full buffer so the next round has
            // room.
            if (result != Z_OK && result != Z_BUF_ERROR) return std::string("deflate failed");
            if (flush == Z_NO_FLUSH && stream.avail_in == 0) return std::nullopt;
        }
    }

    GzipOutput output;
    z_stream stream{};
    bool ok = false;
    std::uint32_t crc = 0;
    std::uint64_t total = 0;
};

GzipWriter::GzipWriter(ByteSink& sink) : state_(std::make_unique<State>(sink)) {}

GzipWriter::~GzipWriter() = default;

std::optional<std::string> GzipWriter::write(std::string_view data) {
    State& s = *state_;
    const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
    std::size_t size = data.size();
    while (size > 0) {
        // z_stream counts input in uInt, so a view longer than UINT_MAX is fed in several rounds.
        // The CRC and length are taken from the input before it is compressed.
        const auto n = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
        s.crc = ::crc32(s.crc, bytes, n);
        s.total += n;
        s.stream.next_in = const_cast<Bytef*>(bytes);
        s.stream.avail_in = n;
        if (auto error = s.run(Z_NO_FLUSH)) return error;
        bytes += n;
        size -= n;
    }
    return std::nullopt;
}

std::optional<std::string> GzipWriter::finish() {
    State& s = *state_;
    // With no new input, Z_FINISH only flushes what deflate still holds and writes the final
    // block.
    s.stream.next_in = nullptr;
    s.stream.avail_in = 0;
    if (auto error = s.run(Z_FINISH)) return error;
    return s.output.finish(s.crc, s.total);
}

}  // namespace vlproj

namespace vlproj {

namespace {

// One raw deflate stream per pool thread, reset for each block.
class BlockDeflater {
public:
    // Built once per pool thread through thread_local. A failed init makes every compress on that
    // thread fail.
    BlockDeflater() {
        ok_ = deflateInit2(&stream_, 6, Z_DEFLATED, gzip::raw_window_bits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~BlockDeflater() {
        if (ok_) deflateEnd(&stream_);
    }
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // Deflates [data, data + size) into `out`, primed with `dictionary`.
    // False when zlib fails.
    bool compress(const unsigned char* dictionary, std::size_t dictionary_size,
                  const unsigned char* data, std::size_t size, bool last,
                  std::vector<unsigned char>& out) {
        // The reset drops the history of the earlier block, so only the dictionary links this
        // block to the one before it. The first block has no dictionary.
        if (!ok_ || deflateReset(&stream_) != Z_OK) return false;
        if (dictionary_size > 0 &&
            deflateSetDictionary(&stream_, dictionary, static_cast<uInt>(dictionary_size)) != Z_OK)
            return false;
        // Room for the worst case and the sync flush's empty stored block.
        out.resize(deflateBound(&stream_, size) + 16);
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        stream_.next_out = out.data();
        stream_.avail_out = static_cast<uInt>(out.size());
        // Z_SYNC_FLUSH ends the output on a byte boundary with no final-block mark, so the next
        // block's bytes can follow directly. Only the last block uses Z_FINISH, which ends the
        // stream.
        const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        out.resize(out.size() - stream_.avail_out);
        if (last) return result == Z_STREAM_END;
        // A sync flush counts as complete only if all input was taken and some room is left,
        // because a full output buffer can mean the flush is unfinished.
        return result == Z_OK && stream_.avail_in == 0 && stream_.avail_out > 0;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
};

}  // namespace

struct ParallelGzipWriter::Block {
    explicit Block(std::size_t size) : input(std::make_unique_for_overwrite<unsigned char[]>(size)) {}

    std::unique_ptr<unsigned char[]> input;
    std::size_t size = 0;
    std::vector<unsigned char> output;
    std::uint32_t crc = 0;
    bool ok = false;
    // in_flight is used only by the writing thread, to know which blocks the destructor must wait
    // for. finished is the flag the pool task sets under lock.
    bool in_flight = false;
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;

    void wait() {
        std::unique_lock guard(lock);
        done.wait(guard, [this] { return finished; });
    }
};

ParallelGzipWriter::ParallelGzipWriter(ByteSink& sink, ThreadPool& pool, std::size_t block_size)
    : output_(sink), pool_(pool), block_size_(std::max(block_size, gzip::window_size)) {
    max_in_flight_ = 2 * std::size_t{pool.size()};
    // A block's buffer is refilled only after the block that took its last
    // 32 KiB as dictionary has been compressed.
    ring_.resize(max_in_flight_ + 2);
    for (auto& block : ring_) block = std::make_unique<Block>(block_size_);
}

// Each running task writes into a Block owned by the ring, so the ring must outlive all of them.
ParallelGzipWriter::~ParallelGzipWriter() {
    for (auto& block : ring_)
        if (block->in_flight) block->wait();
}

void ParallelGzipWriter::submit(bool last) {
    Block& block = *ring_[filling_ % ring_.size()];
    block.size = fill_;
    block.in_flight = true;
    block.finished = false;
    const unsigned char* dictionary = nullptr;
    // Every block before this one was submitted full, so the pointer stays inside its buffer. For
    // a 64 KiB block size, the dictionary is that block's second half.
    if (filling_ > 0) {
        const Block& previous = *ring_[(filling_ - 1) % ring_.size()];
        dictionary = previous.input.get() + previous.size - gzip::window_size;
    }
    // The task keeps a reference into the ring and a pointer into the previous block's input. The
    // ring's reuse order and the destructor's wait keep both alive.
    pool_.submit([&block, dictionary, last] {
        thread_local BlockDeflater deflater;
        block.crc = static_cast<std::uint32_t>(crc32(0, block.input.get(), static_cast<uInt>(block.size)));
        block.ok = deflater.compress(dictionary, dictionary ? gzip::window_size : 0, block.input.get(),
                                     block.size, last, block.output);
        std::lock_guard guard(block.lock);
        block.finished = true;
        block.done.notify_one();
    });
    ++filling_;
    fill_ = 0;
}

std::optional<std::string> ParallelGzipWriter::write_oldest() {
    Block& block = *ring_[written_ % ring_.size()];
    block.wait();
    block.in_flight = false;
    // written_ advances even for a failed block, so a later call never waits on it again.
    ++written_;
    if (!block.ok) return std::string("deflate failed");
    // crc32_combine joins the running CRC with this block's CRC, given the block's length, so the
    // result equals a CRC taken over all input in order.
    crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, block.crc, static_cast<z_off_t>(block.size)));
    return output_.append(block.output.data(), block.output.size());
}

std::optional<std::string> ParallelGzipWriter::write(std::string_view data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t size = data.size();
    total_ += size;
    while (size > 0) {
        // A full block is submitted only when more data arrives. That way the block left at the
        // end always goes through finish as the last one, with Z_FINISH.
        if (fill_ == block_size_) {
            submit(false);
            // Room for the next block: pass on the oldest ones.
            while (filling_ - written_ >= max_in_flight_)
                if (auto error = write_oldest()) return error;
        }
        const std::size_t n = std::min(size, block_size_ - fill_);
        std::copy_n(bytes, n, ring_[filling_ % ring_.size()]->input.get() + fill_);
        fill_ += n;
        bytes += n;
        size -= n;
    }
    return std::nullopt;
}

std::optional<std::string> ParallelGzipWriter::write_pending() {
    while (written_ < filling_)
        if (auto error = write_oldest()) return error;
    return std::nullopt;
}

std::optional<std::string> ParallelGzipWriter::finish() {
    if (auto error = write_pending()) return error;
    // With no input at all this submits an empty block, which still produces a valid final deflate
    // block.
    submit(true);
    if (auto error = write_oldest()) return error;
    return output_.finish(crc_, total_);
}

}  // namespace vlproj
