/*
 * Assembles the shell's start-up context from built-in constants: a config with one main window,
 * the version, identifier, development address and icon list, then package details, the window
 * icon's raw pixels, the page assets, the access data and the bundle type. version_of and url_of
 * turn the built-in texts into shell values and throw logic_error if one does not parse, so a bad
 * constant stops start-up instead of passing on an empty value.
 */
#include "lib/context.hpp"

#include <cstdint>
#include <stdexcept>

namespace rollquill {

namespace {

// The 32-pixel icon's own pixels, RGBA, rows from the top (icons/make-icons).
constexpr std::uint8_t window_icon_rgba[32 * 32 * 4] = {
#include "lib/window_icon.inc"
};

// The bundle type, in a data section of its own for the shell to read.
#if defined(_MSC_VER)
#pragma section(".bndltyp", read)
__declspec(allocate(".bndltyp")) const char bundle_type[] = "MSI";
#else
// The section attribute places the text in ".bndltyp", and used keeps it emitted even where
// nothing else references the symbol.
[[gnu::section(".bndltyp"), gnu::used]] const char bundle_type[] = "MSI";
#endif

shell::Version version_of(std::string_view text) {
    auto version = shell::parse_version(text);
    if (!version) throw std::logic_error("the built-in version does not parse");
    return *version;
}

shell::Url url_of(std::string_view text) {
    auto url = shell::parse_url(text);
    if (!url) throw std::logic_error("the built-in development address does not parse");
    return *url;
}

shell::WindowConfig main_window() {
    shell::WindowConfig window;  // every option not set here is the shell's default
    // The label ties this window to the page calls that name it.
    window.label = main_window_label;
    window.create = true;
    window.url = "index.html";
    window.title = product_title;
    window.inner_size = {800.0, 600.0};
    window.drag_drop = true;
    // Clearing use_https_scheme keeps the shell's default scheme for page addresses off https.
    window.use_https_scheme = false;
    return window;
}

}  // namespace

shell::Context build_generated_context() {
    shell::Context context;
    shell::Config& config = context.config;
    config.product_name = product_title;
    config.version = version_of(app_version);
    config.identifier = app_identifier;
    config.windows.push_back(main_window());
    config.with_global_api = false;
    config.security = {};  // no policy, plain pattern, no asset protocol
    config.build.dev_url = url_of("http://localhost:1420/");
    config.build.frontend_dist = "../dist";
    config.bundle.icons = {"icons/32x32.png",      "icons/64x64.png", "icons/128x128.png",
                           "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico",
                           "icons/icon.png"};

    context.package.name = product_title;
    context.package.version = version_of(app_version);
    context.package.authors = {"you"};
    context.package.description = "Converts Velmora projects from format 44 to 43";
    context.package.crate_name = "rollquill";

    // The icon array holds 32 × 32 × 4 = 4096 bytes, matching the width and height given here.
    context.default_window_icon = {window_icon_rgba, 32, 32};
    context.assets = &page_assets();
    context.access = generated_access_data();
    // sizeof counts the terminating NUL, so subtracting 1 leaves the visible text: "MSI" gives 3
    // bytes.
    context.bundle_type = std::string_view(bundle_type, sizeof bundle_type - 1);
    return context;
}

}  // namespace rollquill
