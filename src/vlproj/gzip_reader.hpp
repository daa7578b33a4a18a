#pragma once
// Decoding the first member of a gzip stream, piece by piece.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace vlproj {

class Inflater;

// Where compressed bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes. Returns the count (0 at the end) or an error text.
    virtual std::variant<std::size_t, std::string> read(char* data, std::size_t size) = 0;
};

// The reader's own error texts.
namespace gzip_error {
inline constexpr const char* unexpected_end = "unexpected end of file";
inline constexpr const char* invalid_header = "invalid gzip header";
inline constexpr const char* field_too_long = "gzip header field too long";
inline constexpr const char* bad_checksum = "corrupt gzip stream does not have a matching checksum";
inline constexpr const char* corrupt_deflate = "corrupt deflate stream";
}  // namespace gzip_error

// Decodes the first gzip member of a source, read through a 32 KiB buffer.
// Whatever follows the member's trailer is ignored.
class GzipReader {
public:
    // Decodes with the fastest inflater this build has.
    explicit GzipReader(ByteSource& source);
    // Decodes with `inflater`; a null one fails as "out of memory".
    GzipReader(ByteSource& source, std::unique_ptr<Inflater> inflater);
    ~GzipReader();
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    // Decodes into `out`, at most `capacity` bytes (capacity above 0). Returns:
    //   a count above 0 of decoded bytes;
    //   0 once the member has ended and its trailer matched;
    //   an error text: "unexpected end of file", "invalid gzip header",
    //   "gzip header field too long", "corrupt gzip stream does not have a
    //   matching checksum", "corrupt deflate stream", or the source's text.
    // After the end or an error, every call answers the same again.
    std::variant<std::size_t, std::string> read(char* out, std::size_t capacity);

    // CRC-32 and count of the bytes decoded so far.
    std::uint32_t crc32() const;
    std::uint64_t size() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vlproj
