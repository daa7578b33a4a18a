// With the compiled-in context, a page call reaches its service only when the
// rules admit it, and the program's own commands skip the rules.
#include <gtest/gtest.h>

#include "fake_backend.hpp"
#include "lib/commands.hpp"
#include "lib/context.hpp"

namespace {

// Builds the app from build_generated_context, with the opener and dialog plugins and
// dispatch_command. It runs on a FakeBackend that offers the listed services. Each case sets the
// window label, webview label and origin, sends the call, and waits for it by index. Granted
// plugin calls answer with their quoted "service|command" text. Ungranted commands, bare service
// names, calls from other windows and calls from remote origins are refused by the ACL. The last
// case reaches dispatch_command from a remote page in another window. It is refused only because
// no catalogue was managed, which shows that the program's commands bypass the ACL.
TEST(PageCalls, GoThroughTheCompiledInRules) {
    shell_test::Outcomes outcomes;  // outlives the app and its tasks
    auto backend = std::make_unique<shell_test::FakeBackend>();
    // Backend services that build may create; tray is absent, so it is missing when called.
    backend->services = {"path", "event", "window", "webview", "app", "resources", "image", "menu", "opener", "dialog"};
    shell::Builder builder;
    builder.plugin(shell::opener_plugin()).plugin(shell::dialog_plugin()).invoke_handler(rollquill::dispatch_command);
    auto app = std::move(std::get<std::unique_ptr<shell::App>>(
        builder.build(rollquill::build_generated_context(), std::move(backend))));

    struct Case {
        std::string name;
        std::string window;
        shell::Origin origin;
        bool ok;
        std::string body;
    };
    // A local origin stands for the program's own pages; the remote one stands for an outside
    // site.
    const shell::Origin local = shell::Origin::local();
    const shell::Origin remote = shell::Origin::remote("https://example.com/");
    const Case cases[] = {
        {"plugin:dialog|open", "main", local, true, R"("dialog|open")"},
        {"plugin:event|listen", "main", local, true, R"("event|listen")"},
        {"plugin:opener|reveal_item_in_dir", "main", local, true, R"("opener|reveal_item_in_dir")"},
        {"plugin:window|title", "main", local, true, R"("window|title")"},
        {"plugin:window|set_title", "main", local, false, "Command plugin:window|set_title not allowed by ACL"},
        {"plugin:opener|open_path", "main", local, false, "Command plugin:opener|open_path not allowed by ACL"},
        {"plugin:dialog", "main", local, false, "Command plugin:dialog not allowed by ACL"},
        {"plugin:dialog|open", "other", local, false, "Command plugin:dialog|open not allowed by ACL"},
        {"plugin:dialog|open", "main", remote, false, "Command plugin:dialog|open not allowed by ACL"},
        {"plugin:tray|new", "main", local, false, "plugin tray not found"},
        // Not granted, so refused by the rules, not by a missing service.
        {"plugin:__channel__|fetch", "main", local, false, "Command plugin:__channel__|fetch not allowed by ACL"},
        {"plugin:__channel__|fetch", "other", remote, false, "Command plugin:__channel__|fetch not allowed by ACL"},
        {"Plugin:dialog|open", "main", local, false, "Command Plugin:dialog|open not found"},
        {"get_ui_messages", "other", remote, false, "the message catalogue is not loaded"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        shell::PageCall call;
        call.name = cases[i].name;
        call.window_label = cases[i].window;
        call.webview_label = cases[i].window;
        call.origin = cases[i].origin;
        call.responder = outcomes.responder(std::to_string(i));
        // Every call is sent before any is awaited.
        app->handle_page_call(std::move(call));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const shell::CallOutcome outcome = outcomes.wait(std::to_string(i));
        EXPECT_EQ(outcome.ok, cases[i].ok) << cases[i].name;
        EXPECT_EQ(outcome.body, cases[i].body) << cases[i].name;
    }
}

}  // namespace
