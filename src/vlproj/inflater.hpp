#pragma once
// The raw deflate decoder under GzipReader: zlib everywhere, ISA-L where the
// build found it. The gzip framing around the deflate data stays the reader's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vlproj {

enum class InflateStatus {
    more,           // call again: with more input once nothing came out
    end,            // the deflate data has ended
    corrupt,        // not valid deflate data
    out_of_memory,
};

struct InflateStep {
    std::size_t consumed = 0;  // input bytes taken in this call
    std::size_t produced = 0;  // bytes written to the output
    InflateStatus status = InflateStatus::more;
    // At the end: bytes past the deflate data that the decoder had already
    // taken, in this call or earlier ones, in stream order. The reader puts
    // them back in front of the input it still holds.
    std::array<unsigned char, 8> overread{};
    std::size_t overread_size = 0;
};

class Inflater {
public:
    virtual ~Inflater() = default;
    // Decodes from `in` into `out` (out_size above 0); `in_size` may be 0.
    virtual InflateStep inflate(const unsigned char* in, std::size_t in_size, unsigned char* out,
                                std::size_t out_size) = 0;
    // CRC-32 of the gzip trailer, continued over `data`.
    virtual std::uint32_t crc32(std::uint32_t crc, const unsigned char* data,
                                std::size_t size) const = 0;
};

// Each returns null when the decoder's state cannot be allocated.
std::unique_ptr<Inflater> make_zlib_inflater();
#ifdef ROLLQUILL_HAVE_ISAL
std::unique_ptr<Inflater> make_isal_inflater();
#endif
// The fastest this build has.
std::unique_ptr<Inflater> make_inflater();

}  // namespace vlproj
