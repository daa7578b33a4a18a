// The page's addresses: request paths always find an asset, the same one
// percent-encoded, through keys that are already normal; any page address
// is local or remote with its address kept, and a remote page is granted
// nothing; the glob match agrees with a plain reference matcher.
// The first byte chooses the rule, the rest is the path, address or glob.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "shell/access.hpp"
#include "shell/assets.hpp"

namespace fuzz {
const shell::AssetTable& site_assets();
shell::AccessData access_data();
}  // namespace fuzz

namespace {

void check_request(const std::string& path) {
    const shell::AssetTable& table = fuzz::site_assets();
    const std::string key = shell::asset_key(path);
    fuzz::check(key.starts_with('/') && key.find('\\') == std::string::npos, "a key is rooted, with \"/\" only", key);
    fuzz::check(shell::asset_key(key.substr(1)) == key, "a key is its own key", key);

    const auto response = shell::serve_asset(table, path, std::nullopt);
    fuzz::check(!response.body.empty() && !response.content_type.empty(), "every request is answered", path);
    fuzz::check(!response.csp, "no policy unless one is configured", path);

    // Every byte percent-encoded but a last "/", which is dropped before
    // decoding; a path that holds "%" would be decoded once more.
    if (path.find('%') != std::string::npos) return;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if (i + 1 == path.size() && byte == '/') encoded += '/';
        else encoded += {'%', hex[byte >> 4], hex[byte & 15]};
    }
    const auto same = shell::serve_asset(table, encoded, std::nullopt);
    fuzz::check(same.body == response.body && same.content_type == response.content_type,
                "a percent-encoded path finds the same asset", path);
}

void check_origin(const std::string& url) {
    static const shell::PageAddresses addresses[] = {
        {"shell", "localhost", "shell://localhost/", {"shell"}},
        {"http", "shell.localhost", "http://shell.localhost/", {"shell"}},
    };
    static const shell::AccessData access = fuzz::access_data();
    for (const auto& address : addresses) {
        const shell::Origin origin = shell::origin_of(url, address);
        if (origin.is_local()) {
            fuzz::check(origin.url.empty(), "a local page carries no address", url);
        } else {
            fuzz::check(origin.url == url, "a remote page keeps its address", url);
            fuzz::check(!shell::is_below_base(url, address), "a page below the base is local", url);
            for (const char* name : {"plugin:opener|open_url", "plugin:dialog|open", "plugin:event|listen"})
                fuzz::check(shell::check_access(access, name, "main", "main", origin).empty(),
                            "a remote page is granted nothing", url);
        }
    }
}

// "*" stands for any run of bytes; everything else for itself.
bool reference_glob(std::string_view pattern, std::string_view text) {
    std::vector<bool> row(text.size() + 1, false);  // row[j]: pattern so far matches text[0, j)
    row[0] = true;
    for (char p : pattern) {
        std::vector<bool> next(text.size() + 1, false);
        for (std::size_t j = 0; j <= text.size(); ++j) {
            if (p == '*') next[j] = row[j] || (j > 0 && next[j - 1]);
            else next[j] = j > 0 && row[j - 1] && text[j - 1] == p;
        }
        row = std::move(next);
    }
    return row[text.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto rule = input.ConsumeIntegral<std::uint8_t>() % 3;
    if (rule == 0) {
        check_request(input.ConsumeRemainingBytesAsString());
    } else if (rule == 1) {
        check_origin(input.ConsumeRemainingBytesAsString());
    } else {
        const std::string pattern = input.ConsumeRandomLengthString(256);
        const std::string text = input.ConsumeRemainingBytesAsString();
        fuzz::check(shell::glob_match(pattern, text) == reference_glob(pattern, text), "the glob match",
                    pattern + "\n" + text);
    }
    return 0;
}
