/*
 * Builds gzip test inputs and the tools to check them. MemorySource serves fixed bytes through the
 * reader's ByteSource interface with a cap on each read. raw_deflate and zlib_gunzip use zlib as
 * an independent encoder and reference decoder. Member assembles one gzip member byte by byte from
 * its public fields: put_le writes each multi-byte field, crc_of supplies both the header CRC and
 * the trailer CRC, and raw_deflate supplies the body. TempDir owns a fresh folder for its
 * lifetime, and fixed-length file helpers plus a shell runner complete the set.
 */
#pragma once
// Builders of gzip streams for tests: any header field, any fault.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <iterator>
#include <optional>
#include <random>
#include <utility>
#include <stdexcept>
#include <string>
#include <string_view>

#include <zlib.h>

#include "vlproj/gzip_reader.hpp"

namespace fixture {

// Bytes in memory, handed out in reads of at most `limit` bytes; remembers the
// largest read asked for.
class MemorySource : public vlproj::ByteSource {
public:
    // The default limit, the largest size_t, means no cap; a limit of 1 hands out one byte per
    // call however large the request.
    explicit MemorySource(std::string bytes, std::size_t limit = std::numeric_limits<std::size_t>::max())
        : bytes_(std::move(bytes)), limit_(limit) {}
    std::variant<std::size_t, std::string> read(char* data, std::size_t size) override {
        // Every request is recorded, even after the bytes run out, so a test can check the largest
        // buffer the reader ever asked to fill.
        largest_request = std::max(largest_request, size);
        // Once pos_ reaches the end, bytes_.size() - pos_ is zero, so further reads return 0 and
        // pos_ never passes the size.
        const std::size_t n = std::min({size, limit_, bytes_.size() - pos_});
        std::copy_n(bytes_.data() + pos_, n, data);
        pos_ += n;
        return n;
    }
    std::size_t largest_request = 0;

private:
    std::string bytes_;
    std::size_t limit_;
    std::size_t pos_ = 0;
};

// Raw deflate data of `text` at `level`.
inline std::string raw_deflate(std::string_view text, int level = 6) {
    z_stream z{};
    // windowBits -15 selects raw deflate with no zlib or gzip wrapper and a 32 KiB window; level 0
    // gives stored blocks.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound sizes the buffer for the whole output, so a single Z_FINISH call can finish,
    // and total_out then trims the unused tail.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Decodes a whole gzip stream with zlib's own gzip wrapper (first member).
inline std::optional<std::string> zlib_gunzip(std::string_view data) {
    z_stream z{};
    // Adding 16 to windowBits 15 makes zlib expect and check a gzip wrapper.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
    std::string out;
    char buffer[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int result;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (result == Z_OK);
    inflateEnd(&z);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

inline void put_le(std::string& out, std::uint32_t value, int bytes) {
    // Writes the low `bytes` bytes, least significant first: 0x1234 with bytes 2 pushes 0x34 then
    // 0x12, and higher bytes are dropped.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

inline std::uint32_t crc_of(std::string_view text) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// One gzip member, with the optional fields given and faults on request.
struct Member {
    explicit Member(std::string document) : text(std::move(document)) {}

    std::string text;
    std::optional<std::string> extra;
    std::optional<std::string> name;
    std::optional<std::string> comment;
    bool header_crc = false;
    bool text_flag = false;
    std::uint32_t mtime = 0;
    unsigned char method = 8;
    // These bits are ORed in before the known flags, so a test can produce a header with flag bits
    // Member otherwise never sets.
    unsigned char extra_flags = 0;  // reserved FLG bits to set as well
    // A nonzero xor flips bits of the stored header CRC or trailer CRC, and length_add changes the
    // stored size, so checksum faults arise while the deflate data stays valid.
    std::uint32_t header_crc_xor = 0;
    std::uint32_t crc_xor = 0;
    std::uint32_t length_add = 0;

    std::string bytes() const {
        std::string out = "\x1f\x8b";
        out.push_back(static_cast<char>(method));
        unsigned char flags = extra_flags;
        if (text_flag) flags |= 0x01;
        if (header_crc) flags |= 0x02;
        if (extra) flags |= 0x04;
        if (name) flags |= 0x08;
        if (comment) flags |= 0x10;
        out.push_back(static_cast<char>(flags));
        put_le(out, mtime, 4);
        // The last two bytes of the fixed 10-byte header follow mtime; the optional fields start
        // after them in flag order.
        out.push_back('\0');
        out.push_back('\x03');
        if (extra) {
            // The extra field carries a 2-byte length before its bytes, so any size above 65535
            // would be stored truncated.
            put_le(out, static_cast<std::uint32_t>(extra->size()), 2);
            out += *extra;
        }
        if (name) out += *name + '\0';
        if (comment) out += *comment + '\0';
        // The header CRC covers every header byte written so far, optional fields included, and
        // only its low 16 bits are stored, after the xor.
        if (header_crc) put_le(out, (crc_of(out) ^ header_crc_xor) & 0xFFFF, 2);
        out += raw_deflate(text);
        put_le(out, crc_of(text) ^ crc_xor, 4);
        // The stored size is the text length modulo 2^32 plus length_add.
        put_le(out, static_cast<std::uint32_t>(text.size()) + length_add, 4);
        return out;
    }
};

// A plain member: no optional fields, mtime 0, method 8, correct CRCs.
inline std::string gzip(std::string_view text) { return Member(std::string(text)).bytes(); }

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command; true when it exits with 0.
inline bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A temporary folder of its own for each test, removed afterwards.
class TempDir {
public:
    // Retries with a new random number until create_directory actually creates the folder, so
    // concurrent tests never share one.
    explicit TempDir(std::string_view tag) {
        std::random_device random;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() /
                    ("rollquill_" + std::string(tag) + "_" + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) return;
        }
    }
    // Errors are collected into `ignored` so removal failures never throw from the destructor.
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so that two objects never remove the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Joins a name onto the folder as a narrow string, e.g. dir / "a.vlproj".
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace fixture
