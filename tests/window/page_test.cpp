// The window "main" shows the embedded page from our scheme, and the page
// reaches the native side through the bridge and the access rules.

#include <gtest/gtest.h>

#include "harness.hpp"

namespace rollquill::testing {
namespace {

class PageTest : public ::testing::Test {
protected:
    AppHarness harness;
};

TEST_F(PageTest, loads_the_index_page_with_its_script_and_stylesheet) {
    ASSERT_EQ(harness.fatal, "");
    ASSERT_TRUE(harness.wait_for_page());
    EXPECT_EQ(harness.eval("location.href"), "\"rollquill://localhost/index.html\"");
    EXPECT_EQ(harness.eval("document.title"), "\"Velmora 12 Rollquill\"");
    EXPECT_STREQ(gtk_window_get_title(harness.window()), "Velmora 12 Rollquill");
    EXPECT_EQ(harness.eval("document.styleSheets.length > 0 && document.styleSheets[0].cssRules.length > 0"), "true");
}

TEST_F(PageTest, get_ui_messages_through_the_bridge_gives_the_catalogue_texts) {
    ASSERT_TRUE(harness.wait_for_page());
    const auto reply = nlohmann::json::parse(harness.invoke("get_ui_messages", "{\"ignored\": 1}"));
    ASSERT_TRUE(reply.is_object()) << reply;
    EXPECT_EQ(reply.size(), 19u);
    EXPECT_TRUE(reply["app_title"].is_string());
}

TEST_F(PageTest, refusals_reach_the_page_as_json_texts) {
    ASSERT_TRUE(harness.wait_for_page());
    struct Case {
        const char* cmd;
        const char* refusal;
    };
    for (const Case& c : {Case{"Get_ui_messages", "Command Get_ui_messages not found"},
                          Case{"process_vlproj_file ", "Command process_vlproj_file  not found"},
                          Case{"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"}}) {
        EXPECT_EQ(harness.invoke(c.cmd), std::string("refused: ") + nlohmann::json(c.refusal).dump()) << c.cmd;
    }
}

}  // namespace
}  // namespace rollquill::testing
