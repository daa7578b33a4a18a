// The gzip reader against zlib's own gzip decoding: the same bytes give the
// same text or both fail, however the source and the caller cut the reads.
// The first two bytes choose the cuts; the rest is the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "gzip_fixture.hpp"
#include "vlproj/gzip_reader.hpp"
#include "vlproj/inflater.hpp"

namespace {

// A step of 0 stands for whole buffers.
std::size_t step_of(std::uint8_t byte, std::size_t whole) { return byte == 0 ? whole : byte; }

bool is_reader_error(const std::string& text) {
    for (const char* known : {"unexpected end of file", "invalid gzip header", "gzip header field too long",
                              "corrupt gzip stream does not have a matching checksum",
                              "corrupt deflate stream"})
        if (text == known) return true;
    return false;
}

// What one reader made of the stream.
struct Decoded {
    std::string text, error;
};

Decoded decode(std::string_view stream, std::size_t source_step, std::size_t out_step,
               std::unique_ptr<vlproj::Inflater> inflater) {
    fixture::MemorySource source(std::string(stream), source_step);
    vlproj::GzipReader reader(source, std::move(inflater));
    Decoded d;
    std::string out(out_step, '\0');
    for (;;) {
        const auto got = reader.read(out.data(), out.size());
        if (const auto* e = std::get_if<std::string>(&got)) {
            d.error = *e;
            break;
        }
        const std::size_t n = std::get<std::size_t>(got);
        fuzz::check(n <= out.size(), "a read stays within its capacity");
        if (n == 0) break;
        d.text.append(out.data(), n);
    }
    // After the end or an error the reader answers the same again.
    const auto again = reader.read(out.data(), out.size());
    if (d.error.empty()) {
        fuzz::check(std::holds_alternative<std::size_t>(again) && std::get<std::size_t>(again) == 0,
                    "the end is answered again");
        fuzz::check(reader.crc32() == fixture::crc_of(d.text) && reader.size() == d.text.size(),
                    "the checksum and count of the text");
    } else {
        fuzz::check(std::holds_alternative<std::string>(again) && std::get<std::string>(again) == d.error,
                    "an error is answered again", d.error);
        fuzz::check(is_reader_error(d.error), "one of the reader's error texts", d.error);
    }
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t source_step = step_of(data[0], 1 << 20);
    const std::size_t out_step = step_of(data[1], 1 << 16);
    const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);
    const auto reference = fixture::zlib_gunzip(stream);

    // With zlib inflating, the reader agrees with zlib's own gzip decoding exactly.
    const Decoded strict = decode(stream, source_step, out_step, vlproj::make_zlib_inflater());
    if (reference) {
        fuzz::check(strict.error.empty(), "zlib decodes what the reader refuses", strict.error);
        fuzz::check(strict.text == *reference, "the same text as zlib");
    } else {
        fuzz::check(!strict.error.empty(), "the reader decodes what zlib refuses");
    }
#ifdef ROLLQUILL_HAVE_ISAL
    // ISA-L decodes whatever zlib decodes, to the same text. It also accepts
    // blocks with incomplete Huffman codes, which zlib refuses as corrupt.
    const Decoded fast = decode(stream, source_step, out_step, vlproj::make_isal_inflater());
    if (reference) {
        fuzz::check(fast.error.empty(), "zlib decodes what ISA-L refuses", fast.error);
        fuzz::check(fast.text == *reference, "ISA-L gives the same text as zlib");
    } else if (fast.error.empty()) {
        fuzz::check(strict.error == "corrupt deflate stream", "ISA-L decodes only what zlib finds corrupt",
                    strict.error);
    }
#endif
    return 0;
}
