#pragma once
// The bytes and flags of a gzip member (RFC 1952).

#include <cstddef>
#include <cstdint>

namespace vlproj::gzip {

inline constexpr unsigned char id1 = 0x1F;
inline constexpr unsigned char id2 = 0x8B;
inline constexpr unsigned char method_deflate = 8;

// Flag bits of the FLG byte.
inline constexpr unsigned char flag_text = 0x01;
inline constexpr unsigned char flag_header_crc = 0x02;
inline constexpr unsigned char flag_extra = 0x04;
inline constexpr unsigned char flag_name = 0x08;
inline constexpr unsigned char flag_comment = 0x10;
inline constexpr unsigned char flags_reserved = 0xE0;

inline constexpr unsigned char os_unknown = 0xFF;

// ID1 ID2 CM FLG MTIME(4) XFL OS.
inline constexpr std::size_t header_size = 10;
// CRC-32 and ISIZE, both little-endian.
inline constexpr std::size_t trailer_size = 8;
// Longest file name or comment field we accept, without its zero byte.
inline constexpr std::size_t max_text_field = 65535;

// Raw deflate with a 32 KiB window, for zlib's *Init2 calls.
inline constexpr int raw_window_bits = -15;
inline constexpr std::size_t window_size = 32 * 1024;

inline constexpr std::size_t io_buffer_size = 32 * 1024;

inline std::uint32_t load_le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline void store_le32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace vlproj::gzip
