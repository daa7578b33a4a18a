#include <algorithm>
#include <new>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include "vlproj/inflater.hpp"

namespace vlproj {

namespace {

std::uint32_t clamp_u32(std::size_t size) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
}

// ISA-L's streaming inflate on raw deflate data; it neither reads nor checks
// any wrapper, so the gzip framing stays the reader's.
//
// Unlike zlib, ISA-L does not refuse a dynamic block whose Huffman codes are
// incomplete: it decodes on until a missing code turns up, the data runs out
// or the trailer does not match. Such data fails here with one of those texts
// where zlib says "corrupt deflate stream"; it decodes only with a trailer
// made for it. No encoder writes such codes.
class IsalInflater final : public Inflater {
public:
    IsalInflater() {
        isal_inflate_init(&state_);
        state_.crc_flag = ISAL_DEFLATE;
        state_.hist_bits = 0;  // the full 32 KiB window
    }

    InflateStep inflate(const unsigned char* in, std::size_t in_size, unsigned char* out,
                        std::size_t out_size) override {
        state_.next_in = const_cast<std::uint8_t*>(in);
        state_.avail_in = clamp_u32(in_size);
        state_.next_out = out;
        state_.avail_out = clamp_u32(out_size);
        const std::uint32_t in_before = state_.avail_in;
        const std::uint32_t out_before = state_.avail_out;
        const int result = isal_inflate(&state_);
        InflateStep step;
        step.consumed = in_before - state_.avail_in;
        step.produced = out_before - state_.avail_out;
        // Every failure of raw inflate (invalid block, symbol or distance)
        // means the data is not deflate data.
        if (result != ISAL_DECOMP_OK) {
            step.status = InflateStatus::corrupt;
        } else if (state_.block_state == ISAL_BLOCK_FINISH) {
            step.status = InflateStatus::end;
            take_back_overread(step);
        }
        return step;
    }

    std::uint32_t crc32(std::uint32_t crc, const unsigned char* data,
                        std::size_t size) const override {
        return crc32_gzip_refl(crc, data, size);
    }

private:
    // ISA-L reads ahead into a 64-bit bit buffer and, for raw deflate, leaves
    // what it read past the end there: the padding bits of the last byte,
    // then whole bytes that belong to the trailer.
    void take_back_overread(InflateStep& step) {
        const int bits = state_.read_in_length;
        if (bits <= 0) return;
        std::uint64_t held = state_.read_in >> (bits % 8);
        step.overread_size = std::min<std::size_t>(bits / 8, step.overread.size());
        for (std::size_t i = 0; i < step.overread_size; ++i, held >>= 8)
            step.overread[i] = static_cast<unsigned char>(held);
        state_.read_in = 0;
        state_.read_in_length = 0;
    }

    inflate_state state_;
};

}  // namespace

std::unique_ptr<Inflater> make_isal_inflater() {
    return std::unique_ptr<Inflater>(new (std::nothrow) IsalInflater);
}

}  // namespace vlproj
