#include "vlproj/gzip_reader.hpp"

#include <algorithm>
#include <climits>
#include <optional>

#include <zlib.h>

#include "vlproj/gzip_format.hpp"

namespace vlproj {

namespace {

constexpr const char* unexpected_end = "unexpected end of file";
constexpr const char* invalid_header = "invalid gzip header";
constexpr const char* field_too_long = "gzip header field too long";
constexpr const char* bad_checksum = "corrupt gzip stream does not have a matching checksum";
constexpr const char* corrupt_deflate = "corrupt deflate stream";

// A raw inflate stream, ended when it goes.
class InflateStream {
public:
    InflateStream() {
        ok_ = inflateInit2(&stream_, gzip::raw_window_bits) == Z_OK;
    }
    ~InflateStream() {
        if (ok_) inflateEnd(&stream_);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    bool ok() const { return ok_; }
    z_stream& get() { return stream_; }

private:
    z_stream stream_{};
    bool ok_ = false;
};

}  // namespace

struct GzipReader::State {
    enum class Phase { header, body, done, failed };

    explicit State(ByteSource& src) : source(src) {}

    ByteSource& source;
    unsigned char buffer[gzip::io_buffer_size];
    std::size_t pos = 0;
    std::size_t end = 0;
    Phase phase = Phase::header;
    std::string error;
    InflateStream inflate;
    std::uint32_t crc = 0;
    std::uint64_t total = 0;
    std::uint32_t header_crc = 0;  // CRC-32 of the header bytes taken so far

    // Refills an empty buffer. False (with `error` set) at the end of the
    // source or on a read error.
    bool refill() {
        const auto count = source.read(reinterpret_cast<char*>(buffer), sizeof buffer);
        if (const auto* text = std::get_if<std::string>(&count)) return fail(*text);
        pos = 0;
        end = std::get<std::size_t>(count);
        if (end == 0) return fail(unexpected_end);
        return true;
    }

    bool fail(std::string text) {
        error = std::move(text);
        phase = Phase::failed;
        return false;
    }

    // Takes `size` bytes into `out` (or skips them when out is null), adding
    // them to the header CRC.
    bool take(unsigned char* out, std::size_t size) {
        while (size > 0) {
            if (pos == end && !refill()) return false;
            const std::size_t n = std::min(size, end - pos);
            header_crc = ::crc32(header_crc, buffer + pos, static_cast<uInt>(n));
            if (out) {
                std::copy_n(buffer + pos, n, out);
                out += n;
            }
            pos += n;
            size -= n;
        }
        return true;
    }

    // Skips a zero-terminated header field.
    bool skip_text_field() {
        for (std::size_t length = 0;; ++length) {
            unsigned char byte;
            if (!take(&byte, 1)) return false;
            if (byte == 0) return true;
            if (length == gzip::max_text_field) return fail(field_too_long);
        }
    }

    bool read_header() {
        unsigned char header[gzip::header_size];
        if (!take(header, sizeof header)) return false;
        if (header[0] != gzip::id1 || header[1] != gzip::id2 ||
            header[2] != gzip::method_deflate || (header[3] & gzip::flags_reserved) != 0)
            return fail(invalid_header);
        const unsigned char flags = header[3];
        if (flags & gzip::flag_extra) {
            unsigned char length[2];
            if (!take(length, 2) || !take(nullptr, length[0] | std::size_t(length[1]) << 8))
                return false;
        }
        if ((flags & gzip::flag_name) && !skip_text_field()) return false;
        if ((flags & gzip::flag_comment) && !skip_text_field()) return false;
        if (flags & gzip::flag_header_crc) {
            const std::uint32_t expected = header_crc & 0xFFFF;
            unsigned char stored[2];
            if (!take(stored, 2)) return false;
            if ((stored[0] | std::uint32_t(stored[1]) << 8) != expected) return fail(bad_checksum);
        }
        if (!inflate.ok()) return fail("out of memory");
        phase = Phase::body;
        return true;
    }

    bool read_trailer() {
        unsigned char trailer[gzip::trailer_size];
        if (!take(trailer, sizeof trailer)) return false;
        if (gzip::load_le32(trailer) != crc ||
            gzip::load_le32(trailer + 4) != static_cast<std::uint32_t>(total))
            return fail(bad_checksum);
        phase = Phase::done;
        return true;
    }

    std::variant<std::size_t, std::string> inflate_into(char* out, std::size_t capacity) {
        z_stream& z = inflate.get();
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, UINT_MAX));
        const uInt room = z.avail_out;
        for (;;) {
            if (pos == end && !refill()) return error;
            z.next_in = buffer + pos;
            z.avail_in = static_cast<uInt>(end - pos);
            const int result = ::inflate(&z, Z_NO_FLUSH);
            pos = end - z.avail_in;
            const std::size_t produced = room - z.avail_out;
            if (result == Z_DATA_ERROR || result == Z_NEED_DICT) {
                fail(corrupt_deflate);
                return error;
            }
            if (result == Z_MEM_ERROR) {
                fail("out of memory");
                return error;
            }
            crc = ::crc32(crc, reinterpret_cast<Bytef*>(out), static_cast<uInt>(produced));
            total += produced;
            if (result == Z_STREAM_END) {
                if (!read_trailer()) return error;
                return produced;
            }
            if (produced > 0) return produced;
        }
    }
};

GzipReader::GzipReader(ByteSource& source) : state_(std::make_unique<State>(source)) {}

GzipReader::~GzipReader() = default;

std::variant<std::size_t, std::string> GzipReader::read(char* out, std::size_t capacity) {
    State& s = *state_;
    if (s.phase == State::Phase::header && !s.read_header()) return s.error;
    switch (s.phase) {
        case State::Phase::failed: return s.error;
        case State::Phase::done: return std::size_t{0};
        default: break;
    }
    if (capacity == 0) return std::size_t{0};
    return s.inflate_into(out, capacity);
}

std::uint32_t GzipReader::crc32() const { return state_->crc; }

std::uint64_t GzipReader::size() const { return state_->total; }

}  // namespace vlproj
