/*
 * Wraps zlib's streaming inflate as an Inflater for raw deflate data, and zlib's crc32 for the
 * gzip trailer. Each inflate call points the z_stream at the caller's buffers, runs one step and
 * maps zlib's result onto an InflateStep. The stream keeps the decoder's state between calls, so
 * one instance serves one deflate stream.
 */
#include <algorithm>
#include <climits>
#include <new>

#include <zlib.h>

#include "vlproj/gzip_format.hpp"
#include "vlproj/inflater.hpp"

namespace vlproj {

namespace {

// Sizes above UINT_MAX are capped. The caller then sees a smaller consumed or produced count and
// passes the rest in a later call.
uInt clamp_uint(std::size_t size) { return static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX)); }

class ZlibInflater final : public Inflater {
public:
    ZlibInflater() { ok_ = inflateInit2(&stream_, gzip::raw_window_bits) == Z_OK; }
    // inflateEnd runs only after a successful inflateInit2.
    ~ZlibInflater() override {
        if (ok_) inflateEnd(&stream_);
    }
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    bool ok() const { return ok_; }

    InflateStep inflate(const unsigned char* in, std::size_t in_size, unsigned char* out,
                        std::size_t out_size) override {
        stream_.next_in = const_cast<Bytef*>(in);
        stream_.avail_in = clamp_uint(in_size);
        stream_.next_out = out;
        stream_.avail_out = clamp_uint(out_size);
        const uInt in_before = stream_.avail_in;
        const uInt out_before = stream_.avail_out;
        const int result = ::inflate(&stream_, Z_NO_FLUSH);
        InflateStep step;
        step.consumed = in_before - stream_.avail_in;
        step.produced = out_before - stream_.avail_out;
        switch (result) {
            case Z_STREAM_END: step.status = InflateStatus::end; break;
            case Z_DATA_ERROR:
            // No dictionary is ever supplied, so a request for one counts as bad data.
            case Z_NEED_DICT: step.status = InflateStatus::corrupt; break;
            case Z_MEM_ERROR: step.status = InflateStatus::out_of_memory; break;
            default: break;  // Z_OK, or Z_BUF_ERROR with no input to go on
        }
        return step;
    }

    std::uint32_t crc32(std::uint32_t crc, const unsigned char* data,
                        std::size_t size) const override {
        // zlib's crc32 takes 32-bit lengths.
        while (size > 0) {
            const uInt n = clamp_uint(size);
            crc = static_cast<std::uint32_t>(::crc32(crc, data, n));
            data += n;
            size -= n;
        }
        return crc;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
};

}  // namespace

std::unique_ptr<Inflater> make_zlib_inflater() {
    std::unique_ptr<ZlibInflater> inflater(new (std::nothrow) ZlibInflater);
    // Null when either the allocation or inflateInit2 fails.
    if (!inflater || !inflater->ok()) return nullptr;
    return inflater;
}

}  // namespace vlproj
