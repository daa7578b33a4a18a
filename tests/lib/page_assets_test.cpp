// The embedded page is the built dist/: an index page that names exactly the
// one script and the one stylesheet of the table, each served with its type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "lib/context.hpp"

namespace {

// Checks the compiled-in asset table returned by rollquill::page_assets. key_ending finds the
// first key under /assets/ that has a given suffix, or an empty string if none does. This lets the
// tests learn the script and stylesheet keys without spelling them out. The first test fixes the
// table at three entries and checks that the index page links both. The second sends a range of
// request paths to serve_asset and checks each response's body and content type.
const shell::AssetTable& table() { return rollquill::page_assets(); }

std::string key_ending(std::string_view suffix) {
    for (const shell::Asset& asset : table().assets)
        if (asset.key.starts_with("/assets/") && asset.key.ends_with(suffix)) return std::string(asset.key);
    return {};
}

TEST(PageAssets, HoldTheIndexPageOneScriptAndOneStylesheet) {
    ASSERT_EQ(table().assets.size(), 3u);
    const std::string script = key_ending(".js"), style = key_ending(".css");
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(style.empty());
    const auto index = shell::load_asset(table(), "/index.html");
    ASSERT_TRUE(index);
    // The index page begins with an HTML comment.
    EXPECT_TRUE(index->starts_with("<!--"));
    EXPECT_NE(index->find("src=\"" + script + "\""), std::string::npos);
    EXPECT_NE(index->find("href=\"" + style + "\""), std::string::npos);
    EXPECT_NE(index->find("<title>Velmora 12 Rollquill</title>"), std::string::npos);
    // Exactly one global script digest is recorded in the table.
    EXPECT_EQ(table().global_script_digests.size(), 1u);
}

TEST(PageAssets, ServeEachRequestWithItsType) {
    const std::string script = key_ending(".js"), style = key_ending(".css");
    const std::string index = *shell::load_asset(table(), "/index.html");
    std::string backslashed = script;
    // The same script path, but with every slash replaced by a backslash.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    std::string capitalised = script;
    capitalised[1] = static_cast<char>(std::toupper(capitalised[1]));  // "/Assets/..."
    struct Case {
        std::string request;
        std::string key;
        std::string_view type;
    };
    // Backslashes and a doubled leading slash still find the asset. A key is matched
    // case-sensitively, so "/Assets/..." and the bare "/assets/" fall back to the index page. An
    // unknown path also gets the index body, yet its content type follows the requested extension,
    // as the .svg case shows.
    const Case cases[] = {
        {"/", "/index.html", "text/html"},
        {"/index.html", "/index.html", "text/html"},
        {script, script, "text/javascript"},
        {backslashed, script, "text/javascript"},
        {"/" + script, script, "text/javascript"},
        {"/" + style, style, "text/css"},
        {style, style, "text/css"},
        {capitalised, "/index.html", "text/html"},
        {"/assets/", "/index.html", "text/html"},
        {"/rollquill.svg", "/index.html", "image/svg+xml"},
        {"/no/such/page", "/index.html", "text/html"},
    };
    for (const Case& c : cases) {
        const shell::AssetResponse response = shell::serve_asset(table(), c.request, std::nullopt);
        // Each response body must equal the stored asset for the expected key.
        EXPECT_EQ(response.body, *shell::load_asset(table(), c.key)) << c.request;
        EXPECT_EQ(response.content_type, c.type) << c.request;
    }
}

}  // namespace
