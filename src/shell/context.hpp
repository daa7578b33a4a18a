#pragma once
// The compiled-in application context: everything that configures the
// application except the message catalogue.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/access.hpp"
#include "shell/assets.hpp"
#include "shell/url.hpp"

namespace shell {

struct Version {
    unsigned major = 0, minor = 0, patch = 0;
    friend bool operator==(const Version&, const Version&) = default;
};
// "1.2.3" -> {1, 2, 3}; nullopt for anything else.
std::optional<Version> parse_version(std::string_view text);

struct Size {
    double width = 0, height = 0;
};

// One window the shell creates; unset options are the shell's defaults.
//
// Every option is part of the compiled-in context, so every one is carried,
// but not every backend can honour every one. The shell core honours
// `create`; the GTK backend honours `label`, `url`, `title`, `inner_size`,
// `position`, `center`, `resizable`, `closable`, `decorations`, `visible`,
// `focus`, `focusable`, `fullscreen`, `maximized`, `always_on_top`,
// `always_on_bottom`, `skip_taskbar`, `drag_drop`, `javascript`, `devtools`
// and `user_agent`. The rest (size limits, `prevent_overflow`, `maximizable`,
// `minimizable`, `shadow`, `visible_on_all_workspaces`, `transparent`,
// `content_protected`, `theme`, `use_https_scheme`, the browser options,
// the background, `proxy_url`, `data_directory`, `window_class_name`,
// `parent`) are carried because the context holds the whole window record;
// this program leaves them at their defaults, and the GTK backend ignores them.
struct WindowConfig {
    std::string label;
    bool create = true;
    std::string url = "index.html";  // an application page, from the assets
    std::string title;
    Size inner_size{800, 600};
    std::optional<std::pair<double, double>> position;
    bool center = false;
    std::optional<Size> min_size, max_size;
    bool prevent_overflow = false;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool decorations = true, shadow = true;
    bool visible = true, focus = true, focusable = true;
    bool fullscreen = false, maximized = false, transparent = false;
    bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
    bool content_protected = false, skip_taskbar = false;
    std::optional<std::string> theme;  // unset: follow the system
    bool drag_drop = true;             // native file drops go to the page
    bool use_https_scheme = false;
    bool zoom_hotkeys = false, browser_extensions = false, incognito = false;
    bool javascript = true;
    std::optional<bool> devtools;
    std::optional<std::string> background_color;
    std::optional<bool> background_throttling;
    std::optional<std::string> user_agent, proxy_url, additional_browser_args, data_directory,
        window_class_name, parent;
};

struct SecurityConfig {
    std::optional<std::string> csp, dev_csp;
    bool dangerous_disable_asset_csp_modification = false;
    bool freeze_prototype = false;
    enum class Pattern { plain, isolation } pattern = Pattern::plain;
    bool asset_protocol = false;
};

struct BuildConfig {
    Url dev_url;
    std::string frontend_dist;
};

struct BundleConfig {
    std::vector<std::string> icons;
    std::optional<std::string> webview_fixed_runtime;
};

struct Config {
    std::string product_name;
    Version version;
    std::string identifier;
    std::optional<std::string> main_binary_name;
    std::vector<WindowConfig> windows;
    bool with_global_api = false;
    SecurityConfig security;
    BuildConfig build;
    BundleConfig bundle;
};

struct PackageInfo {
    std::string name;
    Version version;
    std::vector<std::string> authors;
    std::string description;
    std::string crate_name;  // the build's hyphenated name
};

// RGBA, 8 bits a channel, not premultiplied, rows from the top.
struct Icon {
    std::span<const std::uint8_t> rgba;
    unsigned width = 0, height = 0;
};

struct Context {
    Config config;
    PackageInfo package;
    Icon default_window_icon;
    const AssetTable* assets = nullptr;
    AccessData access;
    std::string_view bundle_type;  // "MSI"
    std::vector<std::string> plugin_global_scripts;
};

}  // namespace shell
