#pragma once
// Encoding one gzip member with the fixed header, at compression level 6.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlproj {

class ThreadPool;

// Where compressed bytes go.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all `size` bytes. Returns nothing on success, else an error text.
    virtual std::optional<std::string> write(const char* data, std::size_t size) = 0;
};

// Bytes handed to a sink in pieces of 32 KiB, with the member's fixed
// header first: 1F 8B 08 00 00 00 00 00 00 FF.
class GzipOutput {
public:
    explicit GzipOutput(ByteSink& sink);
    GzipOutput(const GzipOutput&) = delete;
    GzipOutput& operator=(const GzipOutput&) = delete;

    // Room left in the buffer, and marking `count` bytes of it as used.
    unsigned char* room() { return buffer_ + used_; }
    std::size_t room_size() const { return sizeof buffer_ - used_; }
    void commit(std::size_t count) { used_ += count; }

    // Appends bytes, passing full buffers on to the sink.
    std::optional<std::string> append(const unsigned char* data, std::size_t size);
    // Passes the buffer on when it is full.
    std::optional<std::string> drain_if_full();
    // Appends the trailer (CRC-32 and length modulo 2^32) and passes on the rest.
    std::optional<std::string> finish(std::uint32_t crc, std::uint64_t length);

private:
    std::optional<std::string> drain();

    ByteSink& sink_;
    unsigned char buffer_[32 * 1024];
    std::size_t used_ = 0;
};

// Compresses a text written in pieces into one gzip member (raw deflate at
// level 6 between the fixed header and the trailer).
class GzipWriter {
public:
    explicit GzipWriter(ByteSink& sink);
    ~GzipWriter();
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    // Compresses the next piece. Returns nothing, or the sink's error text.
    std::optional<std::string> write(std::string_view data);
    // Completes the deflate data and writes the trailer. Returns nothing, or
    // the sink's error text.
    std::optional<std::string> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Compresses a text written in pieces into one gzip member on a pool of
// threads: the text is cut into blocks of `block_size` bytes, each deflated
// at level 6 on its own, primed with the 32 KiB before it as dictionary and
// ended on a byte boundary (sync flush), the last one finished. Compressed
// blocks go to the sink in order, through the 32 KiB buffer, between the
// fixed header and the trailer. At most two blocks per thread are held.
class ParallelGzipWriter {
public:
    static constexpr std::size_t default_block_size = 1 << 20;

    ParallelGzipWriter(ByteSink& sink, ThreadPool& pool, std::size_t block_size = default_block_size);
    // Waits for the blocks still being compressed.
    ~ParallelGzipWriter();
    ParallelGzipWriter(const ParallelGzipWriter&) = delete;
    ParallelGzipWriter& operator=(const ParallelGzipWriter&) = delete;

    // Takes the next piece; may pass finished blocks on. Returns nothing, or
    // the sink's error text.
    std::optional<std::string> write(std::string_view data);
    // Waits for every full block taken so far and passes it on. Returns
    // nothing, or the sink's error text.
    std::optional<std::string> write_pending();
    // Compresses and passes on the last block, then the trailer. Returns
    // nothing, or the sink's (or the encoder's) error text.
    std::optional<std::string> finish();

private:
    struct Block;

    void submit(bool last);
    std::optional<std::string> write_oldest();

    GzipOutput output_;
    ThreadPool& pool_;
    std::size_t block_size_;
    std::size_t max_in_flight_;
    std::vector<std::unique_ptr<Block>> ring_;
    std::uint64_t filling_ = 0;   // number of the block being filled
    std::uint64_t written_ = 0;   // number of the next block to pass on
    std::size_t fill_ = 0;        // bytes in the block being filled
    std::uint32_t crc_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace vlproj
