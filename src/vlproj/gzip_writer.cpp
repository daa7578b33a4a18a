#include "vlproj/gzip_writer.hpp"

#include <algorithm>
#include <climits>

#include <zlib.h>

#include "vlproj/gzip_format.hpp"

namespace vlproj {

GzipOutput::GzipOutput(ByteSink& sink) : sink_(sink) {
    const unsigned char header[gzip::header_size] = {
        gzip::id1, gzip::id2, gzip::method_deflate, 0, 0, 0, 0, 0, 0, gzip::os_unknown};
    std::copy_n(header, sizeof header, buffer_);
    used_ = sizeof header;
}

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

std::optional<std::string> GzipOutput::finish(std::uint32_t crc, std::uint64_t length) {
    unsigned char trailer[gzip::trailer_size];
    gzip::store_le32(trailer, crc);
    gzip::store_le32(trailer + 4, static_cast<std::uint32_t>(length));
    if (auto error = append(trailer, sizeof trailer)) return error;
    return drain();
}

struct GzipWriter::State {
    explicit State(ByteSink& sink) : output(sink) {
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
            stream.next_out = output.room();
            stream.avail_out = static_cast<uInt>(output.room_size());
            const int result = deflate(&stream, flush);
            output.commit(output.room_size() - stream.avail_out);
            if (auto error = output.drain_if_full()) return error;
            if (result == Z_STREAM_END) return std::nullopt;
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
    s.stream.next_in = nullptr;
    s.stream.avail_in = 0;
    if (auto error = s.run(Z_FINISH)) return error;
    return s.output.finish(s.crc, s.total);
}

}  // namespace vlproj
