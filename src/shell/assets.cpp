/*
 * Serves the embedded page. A request path is percent-decoded and mapped to candidate asset keys,
 * and the first key present in the table is Brotli-decompressed. HTML responses get the policy
 * extended with the table's script digests. The content type comes from sniffing the body, or else
 * from the file extension.
 */
#include "shell/assets.hpp"

#include <array>
#include <memory>

#include <brotli/decode.h>

#include "support/utf8.hpp"

namespace shell {

namespace {

constexpr std::size_t working_buffer_size = 4096;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// The whole stream decoded, or nullopt when it is corrupt or truncated.
std::optional<std::string> decompress(std::span<const std::uint8_t> compressed) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) return std::nullopt;
    std::string out;
    out.reserve(compressed.size());
    std::array<std::uint8_t, working_buffer_size> buffer;
    const std::uint8_t* next_in = compressed.data();
    std::size_t available_in = compressed.size();
    for (;;) {
        std::uint8_t* next_out = buffer.data();
        std::size_t available_out = buffer.size();
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Whatever the decoder wrote this round is kept before the result is examined, including
        // on success.
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS: return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream ends early
            case BROTLI_DECODER_RESULT_ERROR: return std::nullopt;
        }
        return std::nullopt;
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' with two hex digits becomes one byte, so "%41" yields 'A'; "%4" at the end or
        // "%zz" stay as written.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<std::string> with_digests(const std::optional<std::string>& csp,
                                        std::span<const std::string_view> digests) {
    if (!csp) return std::nullopt;
    std::string sources;
    // Each digest gets a leading space: digests {a, b} give " a b".
    for (std::string_view digest : digests) (sources += ' ') += digest;
    std::string policy = *csp;
    const auto at = policy.find("script-src");
    // With no script-src, one is appended after "; " (or ' ' when the policy already ends in ';'),
    // or it stands alone for an empty policy.
    if (at == std::string::npos) {
        if (!policy.empty() && policy.back() != ';') policy += ';';
        if (!policy.empty()) policy += ' ';
        return policy + "script-src" + sources;
    }
    const auto end = policy.find(';', at);
    // The sources go at the end of the first script-src directive, before its ';': "script-src
    // 'self'; img-src x" becomes "script-src 'self' a; img-src x".
    policy.insert(end == std::string::npos ? policy.size() : end, sources);
    return policy;
}

}  // namespace

std::optional<std::string> load_asset(const AssetTable& table, std::string_view key) {
    // A table without a find function serves nothing.
    const Asset* asset = table.find ? table.find(key) : nullptr;
    if (!asset) return std::nullopt;
    return decompress(asset->compressed);
}

std::string asset_key(std::string_view path) {
    std::string key = "/";
    bool first = true;
    std::size_t start = 0;
    // Splits on both '/' and '\\', dropping empty components and "." after the first: "a//b\\./c"
    // gives "/a/b/c".
    for (;;) {
        const auto end = path.find_first_of("/\\", start);
        const std::string_view component =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!component.empty() && (first || component != ".")) {
            if (key.size() > 1) key += '/';
            key += component;
        }
        first = false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return key;
}

std::string_view content_type_for_path(std::string_view path) {
    const auto dot = path.rfind('.');
    // No dot, or an extension not in the rows, falls back to text/html; matching is
    // case-sensitive.
    if (dot == std::string_view::npos) return "text/html";
    const std::string_view extension = path.substr(dot + 1);
    struct Row {
        std::string_view extension, type;
    };
    static constexpr Row rows[] = {
        {"bin", "application/octet-stream"}, {"css", "text/css"}, {"less", "text/css"},
        {"sass", "text/css"}, {"styl", "text/css"}, {"csv", "text/csv"}, {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"}, {"js", "text/javascript"}, {"mjs", "text/javascript"},
        {"json", "application/json"}, {"jsonld", "application/ld+json"}, {"mp4", "video/mp4"},
        {"rtf", "application/rtf"}, {"svg", "image/svg+xml"}, {"txt", "text/plain"},
    };
    for (const Row& row : rows)
        if (row.extension == extension) return row.type;
    return "text/html";
}

AssetResponse serve_asset(const AssetTable& table, std::string_view request_path,
                          const std::optional<std::string>& csp) {
    // Only one trailing slash is removed, so "docs/" is looked up like "docs".
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = support::lossy_utf8(percent_decode(request_path));
    if (path.empty()) path = "index.html";
    else if (path.front() == '/') path.erase(0, 1);

    // Lookup order for "about": about, about.html, about/index.html, then index.html.
    const std::string candidates[] = {path, path + ".html", path + "/index.html", "index.html"};
    std::string served_key;
    std::optional<std::string> body;
    for (const std::string& candidate : candidates) {
        served_key = asset_key(candidate);
        // served_key keeps the last candidate tried, so a miss on all four leaves "/index.html"
        // and an empty body.
        if ((body = load_asset(table, served_key))) break;
    }

    AssetResponse response;
    if (body) response.body = std::move(*body);
    // Chosen by the key actually served, so a fallback to the index still gets the digested
    // policy; with no base policy none is set.
    if (served_key.ends_with(".html")) response.csp = with_digests(csp, table.global_script_digests);

    std::optional<std::string_view> sniffed;
    // SVG bodies skip sniffing and take the extension type. A sniffed text/plain also yields to
    // the extension, taken from the request path rather than the served key.
    if (!path.ends_with(".svg")) sniffed = sniff_content_type(response.body);
    if (sniffed && *sniffed != "text/plain") response.content_type = *sniffed;
    else response.content_type = content_type_for_path(path);
    return response;
}

}  // namespace shell
