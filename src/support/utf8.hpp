#pragma once
// UTF-8 checks: whole texts, and streams checked piece by piece.

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

// True when `text` is valid UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with its valid UTF-8 copied and each byte that is not part of a
// valid sequence handed to `stand_in`, which appends what replaces it.
std::string replace_invalid_bytes(std::string_view text, void (*stand_in)(std::string& out, unsigned char byte));

// `text` with each byte that is not part of valid UTF-8 shown as U+FFFD, as
// GLib shows file names.
std::string lossy_utf8(std::string_view text);

// A path as a text that JSON carries and gives back unchanged: valid UTF-8
// stays as it is, and each byte that is not part of valid UTF-8 becomes
// U+0000 followed by the character of the byte's value (U+0080..U+00FF). No
// path holds a NUL, so the form cannot be mistaken for a real name.
std::string escape_path_bytes(std::string_view path);

// The path that `escape_path_bytes` made `text` from: each U+0000 followed by
// a character U+0080..U+00FF becomes that byte; everything else stays.
std::string unescape_path_bytes(std::string_view text);

// `text` with the ASCII capitals A-Z in lower case; other bytes unchanged.
std::string ascii_lower(std::string_view text);

// Checks a stream fed in pieces of any size; a sequence may be split
// between pieces.
class Utf8Validator {
public:
    // Feeds the next piece. Once it has seen an error it stays invalid.
    void feed(std::string_view piece);
    // True when everything fed so far is valid and no sequence is left open.
    bool finish_valid() const { return valid_ && pending_size_ == 0; }

private:
    bool valid_ = true;
    unsigned char pending_[4] = {};
    std::size_t pending_size_ = 0;
};

}  // namespace support
