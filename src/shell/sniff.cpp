// Recognising a body's type by its leading bytes, after the rules for an
// unknown type of the WHATWG MIME Sniffing standard (scriptable types
// included), with a few program formats added. Only signatures: a body that
// matches none has no sniffed type.
#include <array>
#include <cstdint>

#include "shell/assets.hpp"

namespace shell {

namespace {

bool is_whitespace(unsigned char c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }
bool is_tag_terminating(unsigned char c) { return c == 0x20 || c == 0x3E; }

unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 0x20 : c; }

// A leading tag such as "<HTML" after optional white space, compared without
// regard to case and followed by a blank or ">".
// A comment opener needs no such byte.
bool starts_with_tag(std::string_view body, std::string_view tag) {
    std::size_t i = 0;
    while (i < body.size() && is_whitespace(body[i])) ++i;
    const bool comment = tag == "<!--";
    if (body.size() - i < tag.size() + (comment ? 0 : 1)) return false;
    for (std::size_t k = 0; k < tag.size(); ++k)
        if (upper(body[i + k]) != static_cast<unsigned char>(tag[k])) return false;
    return comment || is_tag_terminating(body[i + tag.size()]);
}

std::string_view skip_whitespace(std::string_view body) {
    std::size_t i = 0;
    while (i < body.size() && is_whitespace(body[i])) ++i;
    return body.substr(i);
}

// Exact bytes, "?" in `pattern` standing for any byte.
bool starts_with_bytes(std::string_view body, std::string_view pattern) {
    if (body.size() < pattern.size()) return false;
    for (std::size_t k = 0; k < pattern.size(); ++k)
        if (pattern[k] != '?' && body[k] != pattern[k]) return false;
    return true;
}

struct Signature {
    std::string_view pattern;
    std::string_view type;
};

using namespace std::string_view_literals;

constexpr std::array html_tags{
    "<!DOCTYPE HTML"sv, "<HTML"sv, "<HEAD"sv, "<SCRIPT"sv, "<IFRAME"sv, "<H1"sv, "<DIV"sv,
    "<FONT"sv, "<TABLE"sv, "<A"sv, "<STYLE"sv, "<TITLE"sv, "<B"sv, "<BODY"sv, "<BR"sv, "<P"sv,
    "<!--"sv};

constexpr std::array signatures{
    Signature{"%PDF-"sv, "application/pdf"sv},
    Signature{"%!PS-Adobe-"sv, "application/postscript"sv},
    Signature{"\xFE\xFF"sv, "text/plain"sv},
    Signature{"\xFF\xFE"sv, "text/plain"sv},
    Signature{"\xEF\xBB\xBF"sv, "text/plain"sv},
    // Pictures
    Signature{"\x00\x00\x01\x00"sv, "image/x-icon"sv},
    Signature{"\x00\x00\x02\x00"sv, "image/x-icon"sv},
    Signature{"BM"sv, "image/bmp"sv},
    Signature{"GIF87a"sv, "image/gif"sv},
    Signature{"GIF89a"sv, "image/gif"sv},
    Signature{"RIFF????WEBPVP"sv, "image/webp"sv},
    Signature{"\x89PNG\r\n\x1A\n"sv, "image/png"sv},
    Signature{"\xFF\xD8\xFF"sv, "image/jpeg"sv},
    // Sound and video
    Signature{"FORM????AIFF"sv, "audio/aiff"sv},
    Signature{"ID3"sv, "audio/mpeg"sv},
    Signature{"OggS\x00"sv, "application/ogg"sv},
    Signature{"MThd\x00\x00\x00\x06"sv, "audio/midi"sv},
    Signature{"RIFF????AVI "sv, "video/avi"sv},
    Signature{"RIFF????WAVE"sv, "audio/wave"sv},
    Signature{"\x1A\x45\xDF\xA3"sv, "video/webm"sv},
    // Fonts
    Signature{"\x00\x01\x00\x00"sv, "font/ttf"sv},
    Signature{"OTTO"sv, "font/otf"sv},
    Signature{"ttcf"sv, "font/collection"sv},
    Signature{"wOFF"sv, "font/woff"sv},
    Signature{"wOF2"sv, "font/woff2"sv},
    // Archives
    Signature{"\x1F\x8B\x08"sv, "application/x-gzip"sv},
    Signature{"PK\x03\x04"sv, "application/zip"sv},
    Signature{"Rar!\x1A\x07\x00"sv, "application/x-rar-compressed"sv},
    // Programs
    Signature{"MZ"sv, "application/vnd.microsoft.portable-executable"sv},
    Signature{"\x7F" "ELF"sv, "application/x-executable"sv},
    Signature{"\x00" "asm"sv, "application/wasm"sv},
};

// An ISO base media file ("ftyp" box) whose brands name mp4.
bool is_mp4(std::string_view body) {
    if (body.size() < 12) return false;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(body[i])); };
    const std::uint32_t box_size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    if (box_size > body.size() || box_size % 4 != 0 || box_size < 12) return false;
    if (body.substr(4, 4) != "ftyp") return false;
    if (body.substr(8, 3) == "mp4") return true;
    for (std::size_t at = 16; at + 3 <= box_size; at += 4)
        if (body.substr(at, 3) == "mp4") return true;
    return false;
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::string_view body) {
    for (std::string_view tag : html_tags)
        if (starts_with_tag(body, tag)) return "text/html";
    if (skip_whitespace(body).starts_with("<?xml")) return "text/xml";
    for (const Signature& signature : signatures)
        if (starts_with_bytes(body, signature.pattern)) return signature.type;
    if (is_mp4(body)) return "video/mp4";
    return std::nullopt;
}

}  // namespace shell
