// The access check is a pure function: a deny wins, an entry fits only by
// its origin and its label patterns, and our own pages are told from remote
// ones by their address.
#include <gtest/gtest.h>

#include "shell/access.hpp"

namespace {

using shell::CommandEntry;
using shell::ExecutionContext;
using shell::Origin;

// Exercises the shell's access functions directly on hand-built AccessData: glob_match,
// split_plugin_name, check_access together with is_admitted, origin_of and is_below_base.
// local_entry builds an entry for local pages with the given window and webview patterns and no
// further data. admitted runs check_access and passes its result, together with the name, to
// is_admitted; the origin defaults to local. Each test is a table of cases aimed at boundary
// inputs, such as case changes, empty strings, near-miss names, and URLs whose authority hides a
// different host.
CommandEntry local_entry(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
    return {{ExecutionContext::Kind::local, {}}, std::move(windows), std::move(webviews), std::nullopt};
}

// The name goes to is_admitted again, because the channel fetch command can be admitted when
// check_access alone would not fit it.
bool admitted(const shell::AccessData& data, std::string_view name, std::string_view window,
              std::string_view webview, const Origin& origin = Origin::local()) {
    return shell::is_admitted(data, name, shell::check_access(data, name, window, webview, origin));
}

// The pattern must cover the whole label, with case kept. "*" matches any run of characters,
// including an empty run and slashes. An empty pattern matches only the empty label.
TEST(GlobMatch, MatchesTheWholeLabelCaseSensitively) {
    struct Case {
        std::string_view pattern, text;
        bool matches;
    };
    const Case cases[] = {
        {"main", "main", true},      {"main", "Main", false},     {"main", "main2", false},
        {"main", "xmain", false},    {"main", "", false},         {"*", "", true},
        {"*", "anything/at all", true}, {"main*", "main-2", true}, {"*main", "domain", true},
        {"a*b*c", "aXbYc", true},    {"a*b*c", "aXbY", false},    {"https://*", "https://a/b", true},
        {"https://*", "https:/a", false}, {"**", "x", true},      {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::glob_match(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
}

TEST(SplitPluginName, SplitsAtTheFirstBar) {
    // The split happens at the first bar only, so later bars stay in the command part. A name with
    // no bar has an empty command. The "plugin:" prefix must be lowercase and must include the
    // colon.
    auto name = shell::split_plugin_name("plugin:opener|reveal|x");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->service, "opener");
    EXPECT_EQ(name->command, "reveal|x");
    name = shell::split_plugin_name("plugin:dialog");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->service, "dialog");
    EXPECT_EQ(name->command, "");
    EXPECT_FALSE(shell::split_plugin_name("plugin"));
    EXPECT_FALSE(shell::split_plugin_name("PLUGIN:dialog|open"));
}

// The deny entry lists only "other", yet the call from "main" is still refused: a deny listing for
// the name wins whatever its labels.
TEST(CheckAccess, DeniedCommandTakesPrecedence) {
    shell::AccessData data;
    data.allowed["plugin:window|close"].push_back(local_entry({"main"}));
    data.denied["plugin:window|close"].push_back(local_entry({"other"}));
    EXPECT_FALSE(admitted(data, "plugin:window|close", "main", "main"));
}

// A local entry does not fit a remote page, and a remote entry does not fit a local page. With no
// window patterns, a webview pattern alone admits the call, from any window. The remote entry also
// needs the page URL to match its pattern.
TEST(CheckAccess, EntriesFitByOriginAndLabels) {
    shell::AccessData data;
    data.allowed["plugin:a|local"].push_back(local_entry({"main"}));
    data.allowed["plugin:a|view"].push_back(local_entry({}, {"view-*"}));
    data.allowed["plugin:a|remote"].push_back(
        {{ExecutionContext::Kind::remote, "https://example.com/*"}, {"main"}, {}, std::nullopt});
    const Origin remote = Origin::remote("https://example.com/page");
    const Origin elsewhere = Origin::remote("https://evil.example/page");
    EXPECT_TRUE(admitted(data, "plugin:a|local", "main", "x"));
    EXPECT_FALSE(admitted(data, "plugin:a|local", "main", "x", remote));
    EXPECT_TRUE(admitted(data, "plugin:a|view", "any", "view-1"));
    EXPECT_FALSE(admitted(data, "plugin:a|view", "any", "View-1"));
    EXPECT_TRUE(admitted(data, "plugin:a|remote", "main", "x", remote));
    EXPECT_FALSE(admitted(data, "plugin:a|remote", "main", "x", elsewhere));
    EXPECT_FALSE(admitted(data, "plugin:a|remote", "main", "x"));  // a local page
    EXPECT_FALSE(admitted(data, "plugin:a|missing", "main", "x"));
}

// A listed fetch is admitted from any window or origin, and a deny still refuses it. An unlisted
// fetch is refused. A granted name that merely resembles fetch gets no such leniency.
TEST(CheckAccess, ChannelFetchIsSparedOnlyForWantOfAFittingEntry) {
    const std::string fetch(shell::channel_fetch_command);
    shell::AccessData listed;
    listed.allowed[fetch].push_back(local_entry({"main"}));
    shell::AccessData denied = listed;
    denied.denied[fetch].push_back(local_entry({"main"}));
    const shell::AccessData unlisted;
    const Origin remote = Origin::remote("https://x/");
    struct Case {
        const shell::AccessData& data;
        std::string_view window;
        Origin origin;
        bool admitted;
    };
    const Case cases[] = {
        {listed, "main", Origin::local(), true},  {listed, "other", Origin::local(), true},
        {listed, "main", remote, true},           {denied, "main", Origin::local(), false},
        {unlisted, "main", Origin::local(), false}, {unlisted, "other", remote, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(admitted(c.data, fetch, c.window, c.window, c.origin), c.admitted) << c.window << c.origin.url;
    shell::AccessData near = listed;
    near.allowed["plugin:__channel__|fetch2"].push_back(local_entry({"main"}));
    EXPECT_FALSE(admitted(near, "plugin:__channel__|fetch2", "other", "other"));
}

TEST(OriginOf, OwnPagesAreLocalEverythingElseRemote) {
    // Fields, in order: the scheme, the host, the base URL, and the registered scheme names.
    const shell::PageAddresses addresses{"rollquill", "localhost", "rollquill://localhost/", {"rollquill"}};
    struct Case {
        std::string_view url;
        bool local;
    };
    // The scheme and host compare case-insensitively, and a port or user part is ignored. The
    // http(s)://<scheme>.localhost form also counts as local. User parts that hide another host,
    // trailing dots, percent escapes, backslashes, IPv6 hosts, malformed authorities, other
    // schemes and the empty string all count as remote.
    const Case cases[] = {
        {"rollquill://localhost/", true},
        {"rollquill://localhost", true},
        {"rollquill://localhost/index.html?x#y", true},
        {"rollquill://localhost:8080/x", true},
        {"ROLLQUILL://LOCALHOST/", true},
        {"rollquill://user@localhost/", true},
        {"http://rollquill.localhost/index.html", true},
        {"https://ROLLQUILL.localhost:1/", true},
        {"rollquill://localhost:1@evil.example/x", false},
        {"http://rollquill.localhost:1@evil.example/", false},
        {"rollquill://localhost.evil.example/", false},
        {"rollquill://localhost%2Eevil/", false},
        {"rollquill://localhost./", false},
        {"http://rollquill.localhost./", false},
        {"http://rollquill.localhost.evil.example/", false},
        {"http://evil.example\\@rollquill.localhost/", false},
        {"http://[::1]/", false},
        {"rollquill://[::1]/", false},
        {"rollquill:/localhost/", false},
        {"rollquill:localhost/", false},
        {"rollquill:///localhost/", false},
        {"rollquill://:80/", false},
        {"rollquill://localhost:x/", false},
        {"rollquill://otherhost/", false},
        {"http://localhost/", false},
        {"https://rollquill.example.com/", false},  // a registered scheme's name on a remote host
        {"http://rollquilly.localhost/", false},
        {"file:///index.html", false},
        {"about:blank", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const Origin origin = shell::origin_of(c.url, addresses);
        EXPECT_EQ(origin.is_local(), c.local) << c.url;
        if (!c.local) {
            // A remote origin keeps the page URL verbatim.
            EXPECT_EQ(origin.url, c.url);
        }
    }
}

// The URL must match the base's scheme and host, with the host compared case-insensitively. It
// must carry no port or user part. Its path must lie at or below the base path on a segment
// boundary, so /app admits /app and /app/x but not /apple. The other local form is refused too.
TEST(IsBelowBase, NeedsTheBasesSchemeHostPortAndPath) {
    const shell::PageAddresses root{"rollquill", "localhost", "rollquill://localhost/", {"rollquill"}};
    const shell::PageAddresses app{"rollquill", "localhost", "rollquill://localhost/app", {"rollquill"}};
    struct Case {
        const shell::PageAddresses& addresses;
        std::string_view url;
        bool below;
    };
    const Case cases[] = {
        {root, "rollquill://localhost/", true},
        {root, "rollquill://localhost/assets/x.js", true},
        {root, "rollquill://LocalHost/", true},
        {root, "rollquill://localhost:1/", false},
        {root, "rollquill://localhost.evil/", false},
        {root, "rollquill://localhost:1@evil/", false},
        {root, "http://rollquill.localhost/", false},  // local, but not where the window goes
        {app, "rollquill://localhost/app", true},
        {app, "rollquill://localhost/app/x", true},
        {app, "rollquill://localhost/apple", false},
        {app, "rollquill://localhost/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::is_below_base(c.url, c.addresses), c.below) << c.url;
}

}  // namespace
