// The page in the window "main" may call exactly the 95 commands that the
// default sets grant, from local pages only; everything else is refused.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "lib/context.hpp"

namespace {

// Built once, on the first call, from the generated tables and then shared by every test, so each
// test reads the same data without rebuilding it.
const shell::AccessData& access() {
    static const shell::AccessData data = rollquill::generated_access_data();
    return data;
}

// Checks the call as the default page makes it: window "main", webview "main", a local origin.
// check_access finds the matching entries, and is_admitted turns that finding into a yes or no for
// `name`.
bool admitted(std::string_view name, std::string_view window = "main", std::string_view webview = "main",
              const shell::Origin& origin = shell::Origin::local()) {
    return shell::is_admitted(access(), name, shell::check_access(access(), name, window, webview, origin));
}

// Each allowed name must be a "plugin:service|command" name, with exactly one entry that is local
// only, for window "main" alone, with no webview list and no scope. That one entry shape is what
// the later admission tests depend on.
TEST(AccessRules, GrantExactlyTheDefaultCommandsOfEachService) {
    std::map<std::string, std::set<std::string>> by_service;
    for (const auto& [name, entries] : access().allowed) {
        auto split = shell::split_plugin_name(name);
        ASSERT_TRUE(split) << name;
        // Grouping by service makes the map comparison below report a misplaced command under its
        // own service.
        by_service[std::string(split->service)].insert(std::string(split->command));
        ASSERT_EQ(entries.size(), 1u) << name;
        const shell::CommandEntry& entry = entries[0];
        EXPECT_EQ(entry.context.kind, shell::ExecutionContext::Kind::local) << name;
        EXPECT_EQ(entry.windows, std::vector<std::string>{"main"}) << name;
        EXPECT_TRUE(entry.webviews.empty()) << name;
        EXPECT_FALSE(entry.scope) << name;
    }
    // The count is the sum of the expected sets: 7 + 5 + 4 + 5 + 22 + 2 + 8 + 1 + 11 + 4 + 26 =
    // 95. A name granted twice would raise this count without changing the sets.
    EXPECT_EQ(access().allowed.size(), 95u);
    const std::map<std::string, std::set<std::string>> expected{
        {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version", "shell_version"}},
        {"dialog", {"ask", "confirm", "message", "open", "save"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
                  "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                  "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                  "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
        {"opener", {"open_url", "reveal_item_in_dir"}},
        {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
        {"resources", {"close"}},
        {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                  "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window", {"available_monitors", "current_monitor", "cursor_position", "get_all_windows",
                    "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
                    "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
                    "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",
                    "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
                    "scale_factor", "theme", "title"}},
    };
    // "core" is in the catalogue, but none of its commands is in the allowed table, so it has no
    // key here.
    EXPECT_EQ(by_service, expected);
    EXPECT_TRUE(access().denied.empty());
    EXPECT_TRUE(access().command_scopes.empty());
    EXPECT_FALSE(access().app_commands_subject);
}

// Only the opener service has a global scope, and it allows only these four URL patterns, with
// nothing denied.
TEST(AccessRules, OpenerScopeHoldsTheDefaultUrlPatterns) {
    ASSERT_EQ(access().global_scopes.size(), 1u);
    const shell::ScopeValues& opener = access().global_scopes.at("opener");
    const std::vector<nlohmann::json> expected{
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    EXPECT_EQ(opener.allow, expected);
    EXPECT_TRUE(opener.deny.empty());

    struct Case {
        std::string_view url;
        std::optional<std::string> program;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/a?b#c", std::nullopt, true},
        {"http://example.com", std::nullopt, true},
        {"mailto:someone@example.com", std::nullopt, true},
        {"tel:+123", std::nullopt, true},
        {"https://example.com", std::string("firefox"), false},
        {"HTTPS://example.com", std::nullopt, false},
        {"file:///etc/passwd", std::nullopt, false},
        {"javascript:alert(1)", std::nullopt, false},
        {"ftp://example.com", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // An empty result means the URL may be opened. Otherwise it holds the refusal text.
        const auto refused = shell::check_open_url(&opener, c.url, c.program);
        EXPECT_EQ(!refused, c.allowed) << c.url;
        if (refused) {
            EXPECT_EQ(*refused, "Not allowed to open url " + std::string(c.url));
        }
    }
}

// Only exact names admit a call. A different case, a trailing space, a missing "|" or an empty
// command part each fail the lookup.
TEST(AccessRules, AdmitOnlyGrantedCommandsFromTheMainWindow) {
    struct Case {
        std::string_view name;
        bool admitted;
    };
    const Case cases[] = {
        {"plugin:dialog|open", true},
        {"plugin:event|listen", true},
        {"plugin:event|unlisten", true},
        {"plugin:opener|reveal_item_in_dir", true},
        {"plugin:window|title", true},
        {"plugin:window|internal_toggle_maximize", true},
        {"plugin:tray|new", true},  // admitted here; the shell has no tray service
        {"plugin:window|set_title", false},
        {"plugin:window|close", false},
        {"plugin:window|set_size", false},
        {"plugin:window|minimize", false},
        {"plugin:window|create", false},
        {"plugin:webview|create_webview_window", false},
        {"plugin:opener|open_path", false},
        {"plugin:dialog", false},
        {"plugin:dialog|", false},
        {"plugin:", false},
        {"plugin:dialog|Open", false},
        {"plugin:Dialog|open", false},
        {"plugin:dialog|open ", false},
        {"plugin:fs|read_file", false},
        {"plugin:__channel__|fetch", false},  // not granted: the channel exception never comes into play
    };
    // Uses the defaults of admitted(): window "main", webview "main", a local origin.
    for (const Case& c : cases) EXPECT_EQ(admitted(c.name), c.admitted) << c.name;
    // The refusal text names the full command as it was called.
    EXPECT_EQ(shell::acl_refusal("plugin:window|set_title"),
              "Command plugin:window|set_title not allowed by ACL");
}

TEST(AccessRules, OtherWindowsAndRemotePagesAreRefused) {
    const std::string_view name = "plugin:dialog|open";
    // The entries list no webviews, so the webview label does not matter. The call is admitted
    // whenever the window label is exactly "main".
    EXPECT_TRUE(admitted(name, "main", "other"));  // the window label decides
    EXPECT_FALSE(admitted(name, "Main"));
    EXPECT_FALSE(admitted(name, "main2"));
    EXPECT_FALSE(admitted(name, "xmain"));
    EXPECT_FALSE(admitted(name, ""));
    // Here the webview is called "main" but the window is not, and the call is refused.
    EXPECT_FALSE(admitted(name, "other", "main"));
    // The entries allow only local execution, so a remote page is refused even in window "main".
    EXPECT_FALSE(admitted(name, "main", "main", shell::Origin::remote("https://example.com/")));
}

// The "plugin:" prefix is matched exactly and in lower case, and a bare "plugin" with no colon has
// no prefix at all.
TEST(AccessRules, ProgramCommandsAreNotLookedUp) {
    // No "plugin:" prefix: not a plug-in call, whatever the tables hold.
    for (std::string_view name : {"get_ui_messages", "process_vlproj_file", "Plugin:dialog|open", "plugin"})
        EXPECT_FALSE(shell::split_plugin_name(name)) << name;
}

// All twelve services in the catalogue carry a non-empty default set, "core" included, even though
// "core" grants nothing in the allowed table.
TEST(AccessRules, CatalogueCarriesEveryServiceAndItsDefaultSet) {
    std::set<std::string> services;
    for (const shell::ServicePermissions& service : access().catalogue) {
        services.insert(service.service);
        EXPECT_FALSE(service.default_set.empty()) << service.service;
    }
    const std::set<std::string> expected{"core",   "app",     "event",  "image",  "menu",  "path",
                                         "resources", "tray", "webview", "window", "dialog", "opener"};
    EXPECT_EQ(services, expected);
}

}  // namespace
