// A call from the page carries its view's label as window and web view, its
// origin as the page's address tells it, and arguments even when malformed.
#include <gtest/gtest.h>

#include "shell/access.hpp"
#include "shell/page_call.hpp"

namespace {

TEST(PageCallFrom, TakesTheViewsLabelTheOriginAndTheArguments) {
    shell::PageAddresses addresses{"rollquill", "localhost", "rollquill://localhost/", {"rollquill"}};
    std::optional<shell::CallOutcome> answer;
    const shell::PageCall call = shell::page_call_from(
        "process_vlproj_file", R"({"filePath":"/a.vlproj"})", "main", "rollquill://localhost/index.html", addresses,
        shell::Responder([&](shell::CallOutcome outcome) { answer = outcome; }));
    EXPECT_EQ(call.name, "process_vlproj_file");
    EXPECT_EQ(call.args, (nlohmann::json{{"filePath", "/a.vlproj"}}));
    EXPECT_EQ(call.window_label, "main");
    EXPECT_EQ(call.webview_label, "main");
    EXPECT_TRUE(call.origin.is_local());
    call.responder.refuse("no");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "no");

    for (const char* args : {"{", "", "not json"})
        EXPECT_EQ(shell::page_call_from("x", args, "main", "", addresses, {}).args, nlohmann::json::object()) << args;
    const shell::PageCall remote = shell::page_call_from("x", "[1]", "main", "https://example.com/", addresses, {});
    EXPECT_EQ(remote.args, nlohmann::json::array({1}));
    EXPECT_FALSE(remote.origin.is_local());
    EXPECT_EQ(remote.origin.url, "https://example.com/");
}

}  // namespace
