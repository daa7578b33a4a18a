// The app routes each page call to exactly one place and answers it once:
// "plugin:" names through the access check to a service, others to the
// command handler; start-up failures carry the shell's texts.
#include <gtest/gtest.h>

#include <future>

#include "fake_backend.hpp"

namespace {

using shell_test::FakeBackend;
using shell_test::Outcomes;

// Builds apps from test_context, which has one main window and grants three plugin commands to
// entries fitting the main window. A FakeBackend stands behind each app; the tests set its service
// list and later read back the windows and services it recorded. build keeps a raw pointer to the
// backend before handing the unique_ptr over, so tests can inspect it after building. The tests
// cover routing, concurrent replies, throwing handlers, once-only responders, the order of service
// creation, setup and window failures, and menu events.
shell::Context test_context() {
    shell::Context context;
    shell::WindowConfig main;
    main.label = "main";
    context.config.windows.push_back(main);
    shell::CommandEntry local_main{{}, {"main"}, {}, std::nullopt};
    for (const char* name : {"plugin:event|listen", "plugin:tray|new", "plugin:opener|open_url"})
        context.access.allowed[name].push_back(local_main);
    context.access.global_scopes["opener"].allow.push_back({{"url", "https://*"}});
    return context;
}

struct Built {
    std::unique_ptr<shell::App> app;
    FakeBackend* backend;
};

Built build(shell::Builder& builder, std::vector<std::string> services = {"event"}) {
    auto backend = std::make_unique<FakeBackend>();
    backend->services = std::move(services);
    FakeBackend* raw = backend.get();
    auto built = builder.build(test_context(), std::move(backend));
    // A failed build is reported, and the std::get below then throws.
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<shell::App>>(built));
    return {std::move(std::get<std::unique_ptr<shell::App>>(built)), raw};
}

shell::PageCall call(std::string name, shell::Responder responder) {
    shell::PageCall c;
    c.name = std::move(name);
    c.window_label = "main";
    c.webview_label = "main";
    c.responder = std::move(responder);
    return c;
}

// The handler sees only names without the "plugin:" prefix and takes just "mine". A false return
// turns the call into "not found". Plugin names go through the ACL, and a service name with no
// command is refused there.
TEST(App, RoutesEveryNameToOnePlace) {
    std::vector<std::string> handled;
    shell::Builder builder;
    builder.invoke_handler([&](shell::App&, shell::PageCall c) {
        if (c.name != "mine") return false;
        handled.push_back(c.name);
        c.responder.reply("1");
        return true;
    });
    auto [app, backend] = build(builder);
    struct Case {
        std::string name;
        bool ok;
        std::string body;
    };
    const Case cases[] = {
        {"mine", true, "1"},
        {"other", false, "Command other not found"},
        {"Plugin:event|listen", false, "Command Plugin:event|listen not found"},
        {"plugin:event|listen", true, R"("event|listen")"},
        {"plugin:event|emit", false, "Command plugin:event|emit not allowed by ACL"},
        {"plugin:event", false, "Command plugin:event not allowed by ACL"},
        {"plugin:tray|new", false, "plugin tray not found"},
    };
    Outcomes outcomes;
    for (const Case& c : cases) app->handle_page_call(call(c.name, outcomes.responder(c.name)));
    for (const Case& c : cases) {
        const shell::CallOutcome outcome = outcomes.wait(c.name);
        EXPECT_EQ(outcome.ok, c.ok) << c.name;
        EXPECT_EQ(outcome.body, c.body) << c.name;
    }
    EXPECT_EQ(handled, std::vector<std::string>{"mine"});
}

TEST(App, CallsInFlightAreAnsweredAsTheirTasksFinish) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    shell::Builder builder;
    // The handler spawns each call onto the app's runtime and returns true at once. The reply
    // arrives whenever the task finishes.
    builder.invoke_handler([released](shell::App& app, shell::PageCall c) {
        app.runtime().spawn([released, c = std::move(c)] {
            // The slow task blocks on the shared future until the test calls set_value, after fast
            // has been answered.
            if (c.name == "slow") released.wait();
            c.responder.reply(nlohmann::json(c.name).dump());
        });
        return true;
    });
    auto [app, backend] = build(builder);
    Outcomes outcomes;
    app->handle_page_call(call("slow", outcomes.responder("slow")));
    app->handle_page_call(call("fast", outcomes.responder("fast")));
    EXPECT_EQ(outcomes.wait("fast").body, R"("fast")");
    EXPECT_EQ(outcomes.order(), std::vector<std::string>{"fast"});
    release.set_value();
    EXPECT_EQ(outcomes.wait("slow").body, R"("slow")");
    EXPECT_EQ(outcomes.order(), (std::vector<std::string>{"fast", "slow"}));
}

// The exception text becomes the refusal body, and the call counts as answered exactly once.
TEST(App, HandlerThatThrowsStillAnswersOnce) {
    shell::Builder builder;
    builder.invoke_handler([](shell::App&, shell::PageCall) -> bool { throw std::runtime_error("boom"); });
    auto [app, backend] = build(builder);
    Outcomes outcomes;
    app->handle_page_call(call("x", outcomes.responder("x")));
    EXPECT_EQ(outcomes.wait("x").body, "boom");
    EXPECT_EQ(outcomes.count(), 1u);
}

// Copies share one answered state: the first reply or refusal wins, and every later attempt
// returns false and is dropped.
TEST(App, ResponderDeliversOnlyTheFirstAnswer) {
    Outcomes outcomes;
    shell::Responder responder = outcomes.responder("a");
    shell::Responder copy = responder;
    EXPECT_TRUE(copy.reply("1"));
    EXPECT_FALSE(responder.refuse("late"));
    EXPECT_FALSE(responder.reply("2"));
    EXPECT_EQ(outcomes.wait("a").body, "1");
    EXPECT_EQ(outcomes.count(), 1u);
}

// Core services are created first, in a fixed order, and plugins follow in registration order. The
// backend's list order plays no part, and tray is never created.
TEST(App, BuildsCoreServicesThenPluginsInOrder) {
    shell::Builder builder;
    builder.plugin(shell::opener_plugin()).plugin(shell::dialog_plugin());
    auto [app, backend] =
        build(builder, {"dialog", "opener", "menu", "path", "event", "window", "webview", "app",
                        "resources", "image", "tray"});
    const std::vector<std::string> expected{"path", "event", "window", "webview", "app",
                                            "resources", "image", "menu", "opener", "dialog"};
    EXPECT_EQ(backend->created_services, expected);
}

// run returns 0, and by the time setup runs the main window already exists.
TEST(App, ReadyCreatesWindowsThenRunsSetup) {
    std::vector<std::string> seen;
    shell::Builder builder;
    builder.setup([&](shell::App& app) -> std::optional<std::string> {
        seen.push_back(app.get_webview_window("main") ? "main exists" : "no main");
        return std::nullopt;
    });
    auto [app, backend] = build(builder);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(seen, std::vector<std::string>{"main exists"});
}

// A setup error is wrapped in two prefixes, and the window has already been created by then. A
// window creation error gets only the first prefix.
TEST(App, StartUpFailuresCarryTheShellTexts) {
    shell::Builder failing_setup;
    failing_setup.setup([](shell::App&) -> std::optional<std::string> {
        return "CRITICAL ERROR: Failed to read messages.toml: gone";
    });
    auto [app, backend] = build(failing_setup);
    EXPECT_EQ(app->on_ready().value_or(""),
              "Failed to setup app: error encountered during setup hook: CRITICAL ERROR: "
              "Failed to read messages.toml: gone");
    EXPECT_EQ(backend->windows, std::vector<std::string>{"main"});

    shell::Builder plain;
    auto [app2, backend2] = build(plain);
    backend2->window_error = "no display";
    EXPECT_EQ(app2->on_ready().value_or(""), "Failed to setup app: no display");
}

// A menu event that arrives before any handler is installed is dropped, not queued for later.
TEST(App, MenuEventsReachTheInstalledHandler) {
    shell::Builder builder;
    auto [app, backend] = build(builder);
    std::vector<std::string> ids;
    app->handle_menu_event({"early"});
    app->set_menu_handler([&](shell::App&, const shell::MenuEvent& e) { ids.push_back(e.id); });
    app->handle_menu_event({"open"});
    EXPECT_EQ(ids, std::vector<std::string>{"open"});
}

}  // namespace
