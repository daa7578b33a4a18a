#include "vlproj/gzip_reader.hpp"

#include <algorithm>

#include "vlproj/gzip_format.hpp"
#include "vlproj/inflater.hpp"

namespace vlproj {

namespace {

using namespace gzip_error;
constexpr const char* out_of_memory = "out of memory";

}  // namespace

std::unique_ptr<Inflater> make_inflater() {
#ifdef ROLLQUILL_HAVE_ISAL
    return make_isal_inflater();
#else
    return make_zlib_inflater();
#endif
}

struct GzipReader::State {
    enum class Phase { header, body, done, failed };

    State(ByteSource& src, std::unique_ptr<Inflater> decoder)
        : source(src), inflater(std::move(decoder)) {}

    ByteSource& source;
    // The read buffer; input is read in behind a front room that takes the
    // bytes the inflater read past the end of the deflate data and hands back.
    static constexpr std::size_t front = sizeof(InflateStep::overread);
    unsigned char buffer[front + gzip::io_buffer_size];
    std::size_t pos = front;  // unread input: buffer[pos, end)
    std::size_t end = front;
    Phase phase = Phase::header;
    std::string error;
    std::unique_ptr<Inflater> inflater;
    std::uint32_t crc = 0;
    std::uint64_t total = 0;
    std::uint32_t header_crc = 0;  // CRC-32 of the header bytes taken so far

    // Refills an empty buffer. False (with `error` set) at the end of the
    // source or on a read error.
    bool refill() {
        const auto count = source.read(reinterpret_cast<char*>(buffer + front), gzip::io_buffer_size);
        if (const auto* text = std::get_if<std::string>(&count)) return fail(*text);
        const std::size_t size = std::get<std::size_t>(count);
        if (size == 0) return fail(unexpected_end);
        pos = front;
        end = front + size;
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
            header_crc = inflater->crc32(header_crc, buffer + pos, n);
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
        if (!inflater) return fail(out_of_memory);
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

    // Puts bytes that the inflater took past the deflate data back in front
    // of the unread input; the front room holds those from an earlier fill.
    void unread(const InflateStep& step) {
        pos -= step.overread_size;
        std::copy_n(step.overread.data(), step.overread_size, buffer + pos);
    }

    std::variant<std::size_t, std::string> inflate_into(char* out, std::size_t capacity) {
        auto* const target = reinterpret_cast<unsigned char*>(out);
        for (;;) {
            const std::size_t available = end - pos;
            const InflateStep step = inflater->inflate(buffer + pos, available, target, capacity);
            pos += step.consumed;
            switch (step.status) {
                case InflateStatus::corrupt: fail(corrupt_deflate); return error;
                case InflateStatus::out_of_memory: fail(out_of_memory); return error;
                default: break;
            }
            crc = inflater->crc32(crc, target, step.produced);
            total += step.produced;
            if (step.status == InflateStatus::end) {
                unread(step);
                if (!read_trailer()) return error;
                return step.produced;
            }
            if (step.produced > 0) return step.produced;
            // Input left, yet nothing taken and nothing given: never wait on it.
            if (available > 0 && step.consumed == 0) {
                fail(corrupt_deflate);
                return error;
            }
            if (pos == end && !refill()) return error;
        }
    }
};

GzipReader::GzipReader(ByteSource& source) : GzipReader(source, make_inflater()) {}

GzipReader::GzipReader(ByteSource& source, std::unique_ptr<Inflater> inflater)
    : state_(std::make_unique<State>(source, std::move(inflater))) {}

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
