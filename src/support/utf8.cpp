/*
 * Checks and repairs UTF-8 by the well-formed byte ranges: read_sequence classifies one sequence,
 * valid_prefix runs over whole valid sequences with an eight-byte ASCII shortcut, and the public
 * functions build on those two, while Utf8Validator checks text arriving in pieces by carrying an
 * unfinished trailing sequence from one feed to the next.
 */
#include "support/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace support {

namespace {

enum class Kind { valid, incomplete, invalid };

struct Sequence {
    Kind kind;
    std::size_t length;  // bytes of the sequence, or of the maximal invalid subpart
};

// Reads the sequence starting at p[0] (avail >= 1 bytes available).
Sequence read_sequence(const unsigned char* p, std::size_t avail) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return {Kind::valid, 1};
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    // C0 and C1 would only start overlong two-byte forms, so they, F5 and above, and bare
    // continuation bytes all fall to the invalid branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0) low = 0xA0;  // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return {Kind::invalid, 1};
    }
    for (std::size_t i = 1; i < need; ++i) {
        // The length counts the bytes seen so far: E2 82 with nothing after gives incomplete, 2.
        if (i >= avail) return {Kind::incomplete, i};
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        // Only the second byte uses the narrowed range: ED A0 fails here with length 1, since A0
        // is above 9F.
        if (p[i] < lo || p[i] > hi) return {Kind::invalid, i};
    }
    return {Kind::valid, need};
}

// Length of the longest prefix of [p, p + size) made of whole valid
// sequences; stops at the first invalid or incomplete sequence.
std::size_t valid_prefix(const unsigned char* p, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // A set high bit in any of the eight bytes leaves the fast loop, and the byte-wise
            // path below finds it; memcpy avoids an unaligned read.
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= size) break;
        const Sequence s = read_sequence(p + i, size - i);
        if (s.kind != Kind::valid) break;
        i += s.length;
    }
    return i;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    return valid_prefix(p, text.size()) == text.size();
}

std::string replace_invalid_bytes(std::string_view text, void (*stand_in)(std::string& out, unsigned char byte)) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t run = valid_prefix(p + i, text.size() - i);
        out.append(text.substr(i, run));
        i += run;
        if (i >= text.size()) break;
        // This byte is always 0x80 or above, since valid_prefix never stops on an ASCII byte.
        stand_in(out, p[i]);
        ++i;
    }
    return out;
}

std::string lossy_utf8(std::string_view text) {
    return replace_invalid_bytes(text, [](std::string& out, unsigned char) { out += "\xEF\xBF\xBD"; });
}

std::string escape_path_bytes(std::string_view path) {
    return replace_invalid_bytes(path, [](std::string& out, unsigned char byte) {
        // U+0080..U+00FF in UTF-8: C2 or C3, then the low six bits.
        out.push_back('\0');
        out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
        out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    });
}

std::string unescape_path_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes past the end read as 0, which fails both tests, so a NUL near the end is copied
        // unchanged.
        const auto lead = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
        const auto tail = static_cast<unsigned char>(i + 2 < text.size() ? text[i + 2] : 0);
        if (text[i] == '\0' && (lead == 0xC2 || lead == 0xC3) && (tail & 0xC0) == 0x80) {
            // (lead & 0x03) << 6 restores the top two bits: 00 C3 A9 yields 0xC0 | 0x29 = 0xE9.
            out.push_back(static_cast<char>(((lead & 0x03) << 6) | (tail & 0x3F)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void Utf8Validator::feed(std::string_view piece) {
    // Once invalid the validator stays invalid and ignores every later piece.
    if (!valid_ || piece.empty()) return;
    const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
    std::size_t size = piece.size();
    if (pending_size_ > 0) {
        // Complete the sequence left open by the previous piece.
        const std::size_t take = std::min(size, sizeof pending_ - pending_size_);
        unsigned char joined[sizeof pending_];
        std::memcpy(joined, pending_, pending_size_);
        std::memcpy(joined + pending_size_, p, take);
        const Sequence s = read_sequence(joined, pending_size_ + take);
        if (s.kind == Kind::invalid) {
            valid_ = false;
            return;
        }
        if (s.kind == Kind::incomplete) {
            // An incomplete result means this piece ran out too, so all of it is kept for the next
            // piece.
            std::memcpy(pending_ + pending_size_, p, take);
            pending_size_ += take;
            return;
        }
        // Only the new bytes that finish the sequence are skipped: pending C3 with piece A9 41
        // gives length 2 and used 1, and checking resumes at 41.
        const std::size_t used = s.length - pending_size_;
        pending_size_ = 0;
        p += used;
        size -= used;
    }
    const std::size_t run = valid_prefix(p, size);
    if (run == size) return;
    const Sequence s = read_sequence(p + run, size - run);
    // Only a sequence cut off by the end of the piece is carried over; any other stop marks the
    // text invalid.
    if (s.kind != Kind::incomplete) {
        valid_ = false;
        return;
    }
    pending_size_ = size - run;
    std::memcpy(pending_, p + run, pending_size_);
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace support
