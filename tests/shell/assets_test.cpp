// Asset requests find their file by the serving rules, fall back to the index
// page for anything else, and carry the type the body or the path calls for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <brotli/encode.h>

#include "shell/assets.hpp"

namespace shell_test {
const shell::AssetTable& fixture_assets();
}

namespace {

// Opens in binary mode so the bytes match the served body exactly, with no newline translation;
// the whole file is copied through rdbuf into one string.
std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// SHELL_TEST_DATA is the root of the test data; names are relative to its site folder, so callers
// drop the leading '/' of an asset key before passing it here.
std::string site(const std::string& name) { return read(std::filesystem::path(SHELL_TEST_DATA) / "site" / name); }

// Lookups are exact: a key must start with '/', match case, and name the file itself. The digest
// size follows from its form: 8 characters of "'sha256-", 44 base64 characters of a 32-byte hash
// ending in one '=' pad, and the closing quote, 8 + 44 + 1 = 53.
TEST(AssetTable, HoldsEveryFileOnceUnderItsRootedKey) {
    const shell::AssetTable& table = shell_test::fixture_assets();
    EXPECT_EQ(table.assets.size(), 10u);
    for (const shell::Asset& asset : table.assets) {
        // Comparing pointers checks that find hands back the stored entry itself, so each key maps
        // to exactly one asset.
        EXPECT_EQ(table.find(asset.key), &asset) << asset.key;
        // substr(1) turns the rooted key "/assets/app.js" into the path "assets/app.js" under the
        // site folder.
        EXPECT_EQ(shell::load_asset(table, asset.key), site(std::string(asset.key.substr(1)))) << asset.key;
    }
    EXPECT_EQ(table.find("/index.htm"), nullptr);
    EXPECT_EQ(table.find("index.html"), nullptr);
    EXPECT_EQ(table.find("/INDEX.html"), nullptr);
    ASSERT_EQ(table.global_script_digests.size(), 1u);  // the one script
    const std::string_view digest = table.global_script_digests[0];
    EXPECT_EQ(digest.size(), 53u);
    EXPECT_TRUE(digest.starts_with("'sha256-") && digest.ends_with("='"));
}

TEST(ServeAsset, FollowsTheLookupRulesAndFallbacks) {
    struct Case {
        std::string_view request;
        std::string file;
        std::string_view type;
    };
    // Backslashes, repeated slashes and percent-encoded bytes are folded before lookup, a trailing
    // slash is dropped, and a folder answers with its index.html. Extensionless paths try ".html",
    // and any miss serves index.html. The type comes from the body's signature first and the
    // extension second, except for .svg, which keeps its path type even for the fallback page.
    // "/Gr%FCe.txt" decodes to a byte that is not UTF-8 and misses.
    const Case cases[] = {
        {"/", "index.html", "text/html"},
        {"", "index.html", "text/html"},
        {"/index.html", "index.html", "text/html"},
        {"/assets/app.js", "assets/app.js", "text/javascript"},
        {"/Assets/app.js", "index.html", "text/html"},
        {"/assets/app.js/", "assets/app.js", "text/javascript"},
        {"/assets/", "index.html", "text/html"},
        {"/assets/style.css", "assets/style.css", "text/css"},
        {"/assets\\style.css", "assets/style.css", "text/css"},
        {"/assets//./style.css", "assets/style.css", "text/css"},
        {"\\assets\\style.css", "assets/style.css", "text/css"},
        {"//assets/style.css", "assets/style.css", "text/css"},
        {"\\\\assets\\\\style.css", "assets/style.css", "text/css"},
        {"%5Cassets%5Cstyle.css", "assets/style.css", "text/css"},
        {"//./assets/style.css", "assets/style.css", "text/css"},
        {"/./assets/style.css", "index.html", "text/html"},  // a leading "." stays: a miss
        {"/%61ssets/%73tyle.css", "assets/style.css", "text/css"},
        {"/assets%2Fstyle.css", "assets/style.css", "text/css"},
        {"/assets/../index.html", "index.html", "text/html"},  // ".." is kept: a miss
        {"/about", "about.html", "text/html"},
        {"/docs", "docs/index.html", "text/html"},
        {"/docs/", "docs/index.html", "text/html"},
        {"/Gr%C3%BC%C3%9Fe.txt", "Grüße.txt", "text/plain"},
        {"/Gr%FCe.txt", "index.html", "text/html"},
        {"/data.json", "data.json", "application/json"},
        {"/page.txt", "page.txt", "text/html"},     // sniffed: the body is HTML
        {"/pixel.png", "pixel.png", "image/png"},   // sniffed: not in the extension table
        {"/logo.svg", "logo.svg", "image/svg+xml"},  // never sniffed
        {"/rollquill.svg", "index.html", "image/svg+xml"},
        {"/missing.js", "index.html", "text/html"},  // the body wins over the path
        {"/missing", "index.html", "text/html"},
    };
    for (const Case& c : cases) {
        // Without a policy no CSP header is produced, whatever the asset.
        const shell::AssetResponse response = shell::serve_asset(shell_test::fixture_assets(), c.request, std::nullopt);
        EXPECT_EQ(response.body, site(c.file)) << c.request;
        EXPECT_EQ(response.content_type, c.type) << c.request;
        EXPECT_FALSE(response.csp) << c.request;
    }
}

// The digest is inserted after the sources of an existing script-src, before the next directive.
// Without a script-src, a new one holding only the digest is appended. Non-page assets get no CSP
// even when a policy is given.
TEST(ServeAsset, AddsTheDigestsOnlyToPagesAndOnlyWithAPolicy) {
    const shell::AssetTable& table = shell_test::fixture_assets();
    const std::string digest(table.global_script_digests[0]);
    const auto page = shell::serve_asset(table, "/", std::string("default-src 'self'; script-src 'self'; img-src *"));
    EXPECT_EQ(page.csp, "default-src 'self'; script-src 'self' " + digest + "; img-src *");
    const auto bare = shell::serve_asset(table, "/", std::string("default-src 'self'"));
    EXPECT_EQ(bare.csp, "default-src 'self'; script-src " + digest);
    EXPECT_FALSE(shell::serve_asset(table, "/assets/app.js", std::string("default-src 'self'")).csp);
}

// Compresses at quality 11 into a buffer sized by BrotliEncoderMaxCompressedSize, then shrinks it
// to the size the encoder wrote back through size.
std::string brotli(std::string_view text) {
    std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(11, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

// A hand-made table whose entries can be broken on purpose.
struct HandTable {
    // Owns the compressed streams. The assets point into these strings, so each call to make
    // replaces both vectors, and only the latest table is usable. Static storage lets the
    // capture-free find serve as the table's lookup function.
    static inline std::vector<std::pair<std::string, std::string>> entries;  // key, stream
    static inline std::vector<shell::Asset> assets;
    static const shell::Asset* find(std::string_view key) {
        for (const auto& asset : assets)
            if (asset.key == key) return &asset;
        return nullptr;
    }
    // Moves the list into entries before taking pointers, so the views point into the static
    // strings rather than into the argument that is about to die. The digest list is left empty.
    static shell::AssetTable make(std::vector<std::pair<std::string, std::string>> list) {
        entries = std::move(list);
        assets.clear();
        for (const auto& [key, stream] : entries)
            assets.push_back({key, {reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()}});
        return {find, assets, {}};
    }
};

// A truncated stream or one that is not brotli loads as nullopt, and serving it falls back to
// index.html with the html type even for a .js path. An empty stream decodes to an empty body, and
// since sniffing finds nothing, the .txt extension sets text/plain.
TEST(ServeAsset, UndecodableStreamsCountAsMissing) {
    const std::string big(100'000, 'x');  // many working buffers' worth
    const std::string whole = brotli("<!doctype html>index");
    const shell::AssetTable table = HandTable::make({
        {"/index.html", whole},
        {"/big.css", brotli(big)},
        {"/cut.js", brotli("console.log(1)").substr(0, 5)},
        {"/junk.js", "not brotli at all"},
        {"/empty.txt", brotli("")},
    });
    EXPECT_EQ(shell::serve_asset(table, "/big.css", std::nullopt).body, big);
    EXPECT_EQ(shell::load_asset(table, "/cut.js"), std::nullopt);
    EXPECT_EQ(shell::load_asset(table, "/junk.js"), std::nullopt);
    const auto cut = shell::serve_asset(table, "/cut.js", std::nullopt);
    EXPECT_EQ(cut.body, "<!doctype html>index");
    EXPECT_EQ(cut.content_type, "text/html");
    const auto empty = shell::serve_asset(table, "/empty.txt", std::nullopt);
    EXPECT_EQ(empty.body, "");
    EXPECT_EQ(empty.content_type, "text/plain");
}

// Leading whitespace is skipped and tag names match without regard to case, but a tag must end
// after its name, so "<htmlx>" is not HTML. Script text and empty bodies give nullopt. Among the
// cases here, only a body starting with the BOM sniffs as text/plain.
TEST(ContentType, SniffsSignaturesButNeverPlainText) {
    struct Case {
        std::string_view body;
        std::optional<std::string_view> type;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"<!DOCTYPE html>", "text/html"},
        {" \t\n<html>", "text/html"},
        {"<HtMl lang=en>", "text/html"},
        {"<htmlx>", std::nullopt},
        {"<!--x", "text/html"},
        {"<script>", "text/html"},
        {"<p>", "text/html"},
        {"<?xml version", "text/xml"},
        {"%PDF-1.7", "application/pdf"},
        {"\x89PNG\r\n\x1A\n...."sv, "image/png"},
        {"GIF89a", "image/gif"},
        {"\xFF\xD8\xFF\xE0"sv, "image/jpeg"},
        {"RIFF\1\2\3\4WEBPVP8 "sv, "image/webp"},
        {"\x1F\x8B\x08\0"sv, "application/x-gzip"},
        {"PK\x03\x04"sv, "application/zip"},
        {"\0\0\0\x18" "ftypmp42\0\0\0\0mp41isom"sv, "video/mp4"},
        {"MZ\x90\0"sv, "application/vnd.microsoft.portable-executable"},
        {"\xEF\xBB\xBFhello"sv, "text/plain"},
        {"console.log(1)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::sniff_content_type(c.body), c.type) << c.body;

    // The extension table is case-sensitive, and any extension it lacks, png included, falls to
    // text/html.
    EXPECT_EQ(shell::content_type_for_path("a/b.mjs"), "text/javascript");
    EXPECT_EQ(shell::content_type_for_path("a.jsonld"), "application/ld+json");
    EXPECT_EQ(shell::content_type_for_path("a.ico"), "image/vnd.microsoft.icon");
    EXPECT_EQ(shell::content_type_for_path("a.CSS"), "text/html");  // case-sensitive
    EXPECT_EQ(shell::content_type_for_path("a.png"), "text/html");
    EXPECT_EQ(shell::content_type_for_path("noextension"), "text/html");
}

}  // namespace
