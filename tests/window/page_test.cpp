// The window "main" shows the embedded page from our scheme, and the page
// reaches the native side through the bridge and the access rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "gzip_fixture.hpp"
#include "harness.hpp"
#include "lib/commands.hpp"

namespace rollquill::testing {
namespace {

// Each test gets a new harness, so every test starts with a freshly built application and window.
class PageTest : public ::testing::Test {
protected:
    AppHarness harness;
};

TEST_F(PageTest, loads_the_index_page_with_its_script_and_stylesheet) {
    ASSERT_EQ(harness.fatal, "");
    ASSERT_TRUE(harness.wait_for_page());
    // eval returns JSON, so string results carry their own quotes.
    EXPECT_EQ(harness.eval("location.href"), "\"rollquill://localhost/index.html\"");
    EXPECT_EQ(harness.eval("document.title"), "\"Velmora 12 Rollquill\"");
    EXPECT_STREQ(gtk_window_get_title(harness.window()), "Velmora 12 Rollquill");
    EXPECT_EQ(harness.eval("document.styleSheets.length > 0 && document.styleSheets[0].cssRules.length > 0"), "true");
}

TEST_F(PageTest, get_ui_messages_through_the_bridge_gives_the_catalogue_texts) {
    ASSERT_TRUE(harness.wait_for_page());
    // The extra argument is ignored by the command, and the reply must still be an object of 19
    // texts.
    const auto reply = nlohmann::json::parse(harness.invoke("get_ui_messages", "{\"ignored\": 1}"));
    ASSERT_TRUE(reply.is_object()) << reply;
    EXPECT_EQ(reply.size(), 19u);
    EXPECT_TRUE(reply["app_title"].is_string());
}

TEST_F(PageTest, replies_reach_the_page_as_json_texts_with_their_keys_in_the_order_written) {
    ASSERT_TRUE(harness.wait_for_page());
    const fixture::TempDir temp("keys");
    const std::filesystem::path& dir = temp.path();
    // A real gzip project makes process_vlproj_file succeed with output_path. The missing
    // none.vlproj in the third case gives only status and message.
    ASSERT_TRUE(write_gzip(dir / "song.vlproj", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project Version=\"44\"></Project>\n"));
    // ordered_json keeps the native side's key order, which is then compared with the order that
    // Object.keys sees in the page.
    const auto ui_texts = nlohmann::ordered_json::parse(get_ui_messages(harness.app()));
    nlohmann::json ui_keys = nlohmann::json::array();
    for (const auto& item : ui_texts.items()) ui_keys.push_back(item.key());
    ASSERT_EQ(ui_keys.size(), 19u);
    struct Case {
        std::string cmd;
        nlohmann::json args;
        nlohmann::json keys;
    };
    for (const Case& c : {Case{"get_ui_messages", nlohmann::json::object(), ui_keys},
                          Case{"process_vlproj_file", {{"filePath", (dir / "song.vlproj").string()}},
                               {"status", "message", "output_path"}},
                          Case{"process_vlproj_file", {{"filePath", (dir / "none.vlproj").string()}},
                               {"status", "message"}}}) {
        // Posts to the handler directly instead of through invoke, so the test can see that the
        // raw reply is a string before it is parsed.
        const std::string keys = harness.call(
            "const reply = await window.webkit.messageHandlers.rollquill.postMessage({cmd: '" + c.cmd +
            "', args: " + c.args.dump() + "});"
            "return typeof reply === 'string' ? Object.keys(JSON.parse(reply)) : 'not a text: ' + typeof reply;");
        // Text like "not a text: object" does not parse, which leaves a discarded value that fails
        // the comparison instead of throwing.
        EXPECT_EQ(nlohmann::json::parse(keys, nullptr, false), c.keys) << c.cmd << " " << c.args << ": " << keys;
    }
}

TEST_F(PageTest, refusals_reach_the_page_as_json_texts) {
    ASSERT_TRUE(harness.wait_for_page());
    struct Case {
        const char* cmd;
        const char* refusal;
    };
    // The first two differ from real commands only in case or a trailing space and are not found.
    // The third is known but denied by the ACL. The expected text is JSON-encoded, because the
    // page's error message is itself a JSON string.
    for (const Case& c : {Case{"Get_ui_messages", "Command Get_ui_messages not found"},
                          Case{"process_vlproj_file ", "Command process_vlproj_file  not found"},
                          Case{"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"}}) {
        EXPECT_EQ(harness.invoke(c.cmd), std::string("refused: ") + nlohmann::json(c.refusal).dump()) << c.cmd;
    }
}

TEST_F(PageTest, requests_under_the_scheme_are_answered_from_the_asset_table_with_their_types) {
    ASSERT_TRUE(harness.wait_for_page());
    // The module script must be served under /assets/. substr(7) drops "/assets" but keeps the
    // next slash, so the same file can be requested under other spellings of that directory.
    const std::string script = nlohmann::json::parse(harness.eval("document.querySelector('script[type=module]').getAttribute('src')"));
    ASSERT_EQ(script.rfind("/assets/", 0), 0u) << script;
    struct Case {
        std::string path;
        const char* type;
        bool index_page;
    };
    // Unknown paths, including the bare /assets/ directory, are answered 200 with the index page
    // as text/html. The expected flags are checked per case.
    for (const Case& c : {Case{"/", "text/html", true}, Case{"/assets/", "text/html", true},
                          Case{"/no/such/page", "text/html", true}, Case{script, "text/javascript", false},
                          Case{"/%61ssets" + script.substr(7), "text/javascript", false},
                          Case{"/Assets" + script.substr(7), "text/html", true},
                          Case{"/rollquill.svg", "image/svg+xml", true}}) {
        const auto answer = nlohmann::json::parse(harness.call(
            "const r = await fetch(" + nlohmann::json(c.path).dump() + "); const body = await r.text();"
            "return [r.status, r.headers.get('content-type'), body.includes('<div id=\"root\">')];"));
        EXPECT_EQ(answer, (nlohmann::json{200, c.type, c.index_page})) << c.path;
    }
}

TEST_F(PageTest, the_view_stays_on_our_own_pages) {
    ASSERT_TRUE(harness.wait_for_page());
    // Each navigation attempt is given 500 ms, after which the view must still be on the index
    // page.
    for (const char* away : {"https://example.com/", "file:///etc/hostname", "about:blank"}) {
        harness.eval(std::string("location.href = '") + away + "'; 0");
        harness.pump_for(500);
        EXPECT_EQ(harness.eval("location.href"), "\"rollquill://localhost/index.html\"") << away;
    }
    // A null from window.open means no new view was created.
    EXPECT_EQ(harness.eval("window.open('https://example.com/') === null"), "true");
}

// Killing the web process must lead to a new page load. window.__before becomes undefined only
// once the old page's globals are gone and #root has rendered again.
TEST_F(PageTest, a_dead_web_process_brings_the_page_back_as_at_start_up) {
    ASSERT_TRUE(harness.wait_for_page());
    ASSERT_TRUE(harness.record("ping"));
    harness.eval("window.__before = 1; 0");
    webkit_web_view_terminate_web_process(harness.view());
    ASSERT_TRUE(harness.pump_until([&] {
        return harness.eval("window.__before === undefined && document.getElementById('root')?.childElementCount > 0") ==
               "true";
    }));
    EXPECT_EQ(harness.eval("location.href"), "\"rollquill://localhost/index.html\"");
    // The new page has its own listeners only: the old page's are gone with it.
    ASSERT_TRUE(harness.record("ping"));
    // After re-subscribing once, an emit must be delivered exactly once; a listener carried over
    // from the old page would make it two.
    EXPECT_EQ(harness.invoke("plugin:event|emit", R"({"event":"ping","payload":3})"), "null");
    ASSERT_TRUE(harness.pump_until([&] { return harness.recorded().size() >= 1; }, 15000));
    harness.pump_for(200);
    EXPECT_EQ(harness.recorded().size(), 1u) << harness.recorded();
}

// There are three listeners: Any, Window main and Window other. emit_to other reaches Any and
// other, giving two deliveries of 1. emit reaches all three, giving three deliveries of 2. Sorting
// removes order, leaving {1,1,2,2,2}.
TEST_F(PageTest, events_reach_the_listeners_whose_target_fits) {
    ASSERT_TRUE(harness.wait_for_page());
    ASSERT_TRUE(harness.record("ping"));
    ASSERT_TRUE(harness.record("ping", R"({"kind":"Window","label":"main"})"));
    ASSERT_TRUE(harness.record("ping", R"({"kind":"Window","label":"other"})"));
    EXPECT_EQ(harness.invoke("plugin:event|emit_to", R"({"target":{"kind":"Window","label":"other"},"event":"ping","payload":1})"), "null");
    EXPECT_EQ(harness.invoke("plugin:event|emit", R"({"event":"ping","payload":2})"), "null");
    ASSERT_TRUE(harness.pump_until([&] { return harness.recorded().size() >= 5; }, 15000));
    harness.pump_for(200);
    std::vector<int> payloads;
    for (const auto& event : harness.recorded()) payloads.push_back(event["payload"].get<int>());
    std::sort(payloads.begin(), payloads.end());
    EXPECT_EQ(payloads, (std::vector<int>{1, 1, 2, 2, 2}));
    // An event name with a space and "!" is refused instead of emitted.
    EXPECT_EQ(harness.invoke("plugin:event|emit", R"({"event":"bad name!"})").rfind("refused: ", 0), 0u);
}

}  // namespace
}  // namespace rollquill::testing
