#pragma once
// The embedded page assets: brotli streams keyed by "/"-rooted paths, and the
// serving of requests under the shell's scheme from them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct Asset {
    std::string_view key;                      // "/index.html"
    std::span<const std::uint8_t> compressed;  // one complete brotli stream
};

// A constant table made at build time; lookups cost one hash and one compare.
struct AssetTable {
    const Asset* (*find)(std::string_view key);  // nullptr when absent
    std::span<const Asset> assets;
    std::span<const std::string_view> global_script_digests;  // "'sha256-...'"
};

// The perfect hash of the generated tables: FNV-1a over the key's bytes,
// started from `seed` (the generator picks a seed without collisions).
constexpr std::uint32_t asset_key_hash(std::string_view key, std::uint32_t seed) {
    std::uint32_t hash = 2166136261u ^ seed;
    for (char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// The decompressed bytes of `key`, or nullopt when the key is not in the
// table or its stream does not decompress.
std::optional<std::string> load_asset(const AssetTable& table, std::string_view key);

// Turns a request path into a table key: separators "/" and "\", empty
// components dropped wherever they stand, "." components after the first
// dropped, ".." kept, case kept.
std::string asset_key(std::string_view path);

struct AssetResponse {
    std::string body;
    std::string content_type;
    std::optional<std::string> csp;  // only when a policy is configured
};

// Answers one request path; never fails: whatever is missing falls back to
// the index page.
AssetResponse serve_asset(const AssetTable& table, std::string_view request_path,
                          const std::optional<std::string>& csp);

// The type recognised from the body's leading bytes, or nullopt.
std::optional<std::string_view> sniff_content_type(std::string_view body);

// The type for the extension of `path` (after its last "."), "text/html" when
// unknown or absent.
std::string_view content_type_for_path(std::string_view path);

}  // namespace shell
