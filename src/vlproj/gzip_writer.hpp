#pragma once
// Encoding one gzip member with the fixed header, at compression level 6.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vlproj {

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

}  // namespace vlproj
