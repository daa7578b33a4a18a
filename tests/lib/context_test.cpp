// The compiled-in context holds the fixed settings the window shell reads.
#include <gtest/gtest.h>

#include "lib/context.hpp"

namespace {

// Calls rollquill::build_generated_context and compares, against literal expectations, every field
// the window shell reads. This covers the product identity, the single main window's size and
// behaviour flags, the security and build settings, the bundle icons and type, the package data,
// the default window icon, and the asset and access tables. Expected values are plain literals, so
// any change to the generated context shows up here as a failing check. ParseConstants pins the
// two parsers in which the expected version and dev URL are written, including the malformed texts
// they must reject.
TEST(GeneratedContext, HoldsTheProductIdentityAndTheMainWindow) {
    const shell::Context context = rollquill::build_generated_context();
    const shell::Config& config = context.config;
    EXPECT_EQ(config.product_name, "Velmora 12 Rollquill");
    EXPECT_EQ(config.version, (shell::Version{0, 1, 1}));
    EXPECT_EQ(config.identifier, "com.torvane.rollquill");
    // main_binary_name is optional and is left unset.
    EXPECT_FALSE(config.main_binary_name);

    ASSERT_EQ(config.windows.size(), 1u);
    const shell::WindowConfig& main = config.windows[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_TRUE(main.create);
    EXPECT_EQ(main.url, "index.html");
    EXPECT_EQ(main.title, "Velmora 12 Rollquill");
    // The inner size is 800 by 600, given as doubles.
    EXPECT_EQ(main.inner_size.width, 800.0);
    EXPECT_EQ(main.inner_size.height, 600.0);
    EXPECT_FALSE(main.position);
    EXPECT_FALSE(main.center);
    EXPECT_TRUE(main.resizable && main.maximizable && main.minimizable && main.closable);
    EXPECT_TRUE(main.decorations && main.visible && main.focus);
    EXPECT_FALSE(main.fullscreen || main.maximized || main.transparent || main.always_on_top);
    EXPECT_FALSE(main.theme);
    EXPECT_TRUE(main.drag_drop);
    EXPECT_FALSE(main.use_https_scheme);
    EXPECT_FALSE(main.zoom_hotkeys || main.incognito || main.browser_extensions);
    EXPECT_TRUE(main.javascript);

    EXPECT_FALSE(config.security.csp);
    EXPECT_FALSE(config.security.dev_csp);
    EXPECT_EQ(config.security.pattern, shell::SecurityConfig::Pattern::plain);
    EXPECT_FALSE(config.security.asset_protocol || config.security.freeze_prototype);
    EXPECT_FALSE(config.with_global_api);
    // The URL is compared as parsed parts; parse_url below shows that a URL with no path gets "/"
    // as its path.
    EXPECT_EQ(config.build.dev_url, (shell::Url{"http", "localhost", 1420, "/"}));
    EXPECT_EQ(config.build.frontend_dist, "../dist");
    // Vector equality means both the set of icons and their order are fixed.
    EXPECT_EQ(config.bundle.icons, (std::vector<std::string>{
                                       "icons/32x32.png", "icons/64x64.png", "icons/128x128.png",
                                       "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico",
                                       "icons/icon.png"}));
    EXPECT_FALSE(config.bundle.webview_fixed_runtime);
    EXPECT_EQ(context.bundle_type, "MSI");
    EXPECT_TRUE(context.plugin_global_scripts.empty());
}

TEST(GeneratedContext, HoldsThePackageIconAssetsAndRules) {
    const shell::Context context = rollquill::build_generated_context();
    EXPECT_EQ(context.package.name, "Velmora 12 Rollquill");
    EXPECT_EQ(context.package.version, (shell::Version{0, 1, 1}));
    EXPECT_EQ(context.package.authors, std::vector<std::string>{"you"});

    EXPECT_EQ(context.default_window_icon.width, 32u);
    EXPECT_EQ(context.default_window_icon.height, 32u);
    // 32 × 32 pixels × 4 RGBA bytes = 4096 bytes.
    EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);

    ASSERT_NE(context.assets, nullptr);
    EXPECT_EQ(context.assets, &rollquill::page_assets());  // referred to, not copied
    // allowed is keyed by command name, so this counts 95 distinct granted names.
    EXPECT_EQ(context.access.allowed.size(), 95u);
}

TEST(ParseConstants, AcceptOnlyWellFormedText) {
    EXPECT_EQ(shell::parse_version("0.1.1"), (shell::Version{0, 1, 1}));
    // Rejects an empty string, too few or too many parts, non-digits, a leading zero, a trailing
    // dot and a sign.
    for (const char* bad : {"", "0.1", "0.1.1.0", "a.b.c", "01.1.1", "0.1.", "-1.0.0"})
        EXPECT_FALSE(shell::parse_version(bad)) << bad;
    EXPECT_EQ(shell::parse_url("http://localhost:1420"), (shell::Url{"http", "localhost", 1420, "/"}));
    // Rejects a missing scheme, a missing host, a port above 65535 and an empty scheme.
    for (const char* bad : {"", "localhost:1420", "http://", "http://host:99999", "://x"})
        EXPECT_FALSE(shell::parse_url(bad)) << bad;
}

}  // namespace
