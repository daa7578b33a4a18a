// The app, path, window and webview services answer from what the backend
// reports, in physical pixels, and refuse with the shell's texts.
#include <gtest/gtest.h>

#include "fake_backend.hpp"
#include "rollquill_version.h"
#include "shell/core_services.hpp"
#include "support/platform.hpp"

namespace {

using nlohmann::json;
using shell_test::answer_now;
namespace fs = std::filesystem;

// Each answer is the JSON text of a context field. bundle_type "MSI" is answered in lower case,
// and the shell version comes from a build macro. A command the service lacks is refused with text
// naming plugin:app and the command.
TEST(AppService, ReportsThePackageFromTheContext) {
    shell::Context context;
    context.package.name = "rollquill";
    context.package.version = {2, 10, 3};
    context.config.identifier = "org.example.rollquill";
    context.bundle_type = "MSI";
    auto app = shell_test::fake_app(std::move(context));
    shell::AppService service;
    const std::pair<const char*, const char*> cases[] = {
        {"name", R"("rollquill")"},
        {"version", R"("2.10.3")"},
        {"identifier", R"("org.example.rollquill")"},
        {"bundle_type", R"("msi")"},
        {"shell_version", "\"" ROLLQUILL_VERSION_TEXT "\""},
        {"set_app_theme", R"(refused: Command plugin:app|set_app_theme is not available in this application)"},
    };
    for (const auto& [command, answer] : cases) EXPECT_EQ(answer_now(service, *app, command), answer) << command;
}

// A desktop that names no documents or pictures folder.
struct FakePaths : shell::PathService {
    // Returns nullopt for every folder not listed, which gives a desktop with no documents or
    // pictures folder.
    std::optional<fs::path> user_folder(shell::UserFolder which) override {
        using enum shell::UserFolder;
        switch (which) {
        case cache: return "/home/u/.cache";
        case config: return "/home/u/.config";
        case data: return "/home/u/.local/share";
        case downloads: return "/home/u/Downloads";
        case desktop: return "/home/u/Desktop";
        case home: return "/home/u";
        case temp: return "/tmp";
        default: return std::nullopt;
        }
    }
};

// Numbers 13, 15 and 16 append the configured identifier to the config, data and cache folders. A
// string "path" argument is joined on, as with "in" for 7, while the number given for 16 is not
// joined. Numbers 6, 8 and 21 answer the home folder. 1 is refused. A directory given as text, or
// missing, is refused with the argument error.
TEST(PathService, BaseFoldersByNumberFallBackToHomeForTheUsersOwn) {
    shell::Context context;
    context.config.identifier = "org.example.rollquill";
    auto app = shell_test::fake_app(std::move(context));
    FakePaths service;
    // Encodes through json so the expected answers carry the same quoting and escaping as the
    // service's replies.
    auto folder = [](fs::path path) { return json(path.string()).dump(); };
    const std::pair<json, std::string> cases[] = {
        {{{"directory", 2}}, folder("/home/u/.cache")},
        {{{"directory", 5}}, folder("/home/u/.local/share")},
        {{{"directory", 6}}, folder("/home/u")},
        {{{"directory", 7}, {"path", "in"}}, folder(fs::path("/home/u/Downloads") / "in")},
        {{{"directory", 8}}, folder("/home/u")},
        {{{"directory", 12}}, folder("/tmp")},
        {{{"directory", 13}}, folder(fs::path("/home/u/.config") / "org.example.rollquill")},
        {{{"directory", 15}}, folder(fs::path("/home/u/.local/share") / "org.example.rollquill")},
        {{{"directory", 16}, {"path", 4}}, folder(fs::path("/home/u/.cache") / "org.example.rollquill")},
        {{{"directory", 18}}, folder("/home/u/Desktop")},
        {{{"directory", 21}}, folder("/home/u")},
        {{{"directory", 11}}, folder(std::get<fs::path>(support::executable_dir()))},
        {{{"directory", 1}}, "refused: unknown or unavailable base directory"},
        {{{"directory", "2"}}, "refused: invalid args `directory` for command `resolve_directory`: expected a number"},
        {json::object(), "refused: invalid args `directory` for command `resolve_directory`: expected a number"},
    };
    for (const auto& [args, answer] : cases)
        EXPECT_EQ(answer_now(service, *app, "resolve_directory", args), answer) << args;
}

TEST(PathService, TakesPathsApartAndRefusesMalformedArguments) {
#ifdef _WIN32
    // Expected answers use '/' and POSIX roots, which do not hold on Windows.
    GTEST_SKIP() << "the cases are written with POSIX separators and roots";
#endif
    auto app = shell_test::fake_app();
    FakePaths service;
    struct Case {
        const char* command;
        json args;
        std::string answer;
    };
    // resolve keeps the trailing slash the last segment's "." leaves. basename strips ext only
    // when something precedes it, so "/x/.vlproj" stays whole. extname answers without the dot,
    // and a path with no extension is refused. sep is refused as unavailable.
    const Case cases[] = {
        {"join", {{"paths", {"a", "b/", "c.vlproj"}}}, R"("a/b/c.vlproj")"},
        {"join", {{"paths", {"a", 1}}}, "refused: invalid args `paths` for command `join`: expected a list of strings"},
        {"resolve", {{"paths", "a"}}, "refused: invalid args `paths` for command `resolve`: expected a list of strings"},
        {"resolve", {{"paths", {"/x/y", "../z/."}}}, R"("/x/z/")"},
        {"basename", {{"path", "/x/song.vlproj"}, {"ext", ".vlproj"}}, R"("song")"},
        {"basename", {{"path", "/x/dir/"}}, R"("dir")"},
        {"basename", {{"path", "/x/.vlproj"}, {"ext", ".vlproj"}}, R"(".vlproj")"},
        {"dirname", {{"path", "/x/y.vlproj"}}, R"("/x")"},
        {"extname", {{"path", "/x/y.tar.gz"}}, R"("gz")"},
        {"extname", {{"path", "/x/y"}}, "refused: the path has no extension"},
        {"is_absolute", {{"path", "x/y"}}, "false"},
        {"normalize", {{"path", "/a/./b/../c"}}, R"("/a/c")"},
        {"normalize", {{"path", 3}}, "refused: invalid args `path` for command `normalize`: expected a string"},
        {"sep", {{"path", "/"}}, "refused: Command plugin:path|sep is not available in this application"},
    };
    for (const Case& c : cases) EXPECT_EQ(answer_now(service, *app, c.command, c.args), c.answer) << c.command << " " << c.args;
}

// One window "main" at scale 2 on a monitor without a name, and a pointer.
struct FakeWindows : shell::WindowService {
    // Holds logical values at scale 2. The service doubles them, so the inner origin {10, 40}
    // reports as {20, 80} and width 800 as 1600. Tests change fields here directly between calls.
    shell::WindowFacts main;
    // Records each set_maximized call; the fake never updates main.maximized itself.
    std::vector<std::pair<std::string, bool>> maximize_requests;

    FakeWindows() {
        main.title = "Velmora 12 Rollquill";
        main.scale = 2;
        main.inner_origin = {10, 40};
        main.outer_origin = {10, 20};
        main.width = 800;
        main.height = 600;
        main.monitor = monitor();
        main.resizable = main.visible = main.closable = true;
    }
    // The unnamed monitor reports name null. At scale 2 its bounds {0, 0, 960, 540} report as
    // 1920x1080, and its work area from y 30, 510 high, reports from y 60, 1020 high.
    static shell::MonitorFacts monitor() { return {std::nullopt, {0, 0, 960, 540}, {0, 30, 960, 510}, 2}; }

    std::vector<std::string> window_labels() override { return {"main"}; }
    // The side monitor has scale 1, so its values report unchanged.
    std::vector<shell::MonitorFacts> monitors() override { return {monitor(), {"Side", {960, 0, 800, 600}, {960, 0, 800, 600}, 1}}; }
    std::optional<shell::MonitorFacts> primary_monitor() override { return monitor(); }
    // Only x is checked: below 960 answers the primary monitor, anything else nullopt, which the
    // service answers as "null".
    std::optional<shell::MonitorFacts> monitor_at(int x, int) override {
        if (x < 960) return monitor();
        return std::nullopt;
    }
    // The cursor position is reported unchanged, as {300, 200}.
    shell::Point cursor_position() override { return {300, 200}; }
    std::optional<shell::WindowFacts> window_facts(const std::string& label) override {
        if (label == "main") return main;
        return std::nullopt;
    }
    void set_maximized(const std::string& label, bool maximized) override { maximize_requests.emplace_back(label, maximized); }
    bool prefers_dark_theme() override { return true; }
};

TEST(WindowService, ReportsWindowsAndMonitorsInPhysicalPixels) {
    auto app = shell_test::fake_app();
    FakeWindows service;
    const json monitor = {{"name", nullptr}, {"scaleFactor", 2},
                          {"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1080}}},
                          {"workArea", {{"position", {{"x", 0}, {"y", 60}}}, {"size", {{"width", 1920}, {"height", 1020}}}}}};
    const json side = {{"name", "Side"}, {"scaleFactor", 1},
                       {"position", {{"x", 960}, {"y", 0}}}, {"size", {{"width", 800}, {"height", 600}}},
                       {"workArea", {{"position", {{"x", 960}, {"y", 0}}}, {"size", {{"width", 800}, {"height", 600}}}}}};
    struct Case {
        const char* command;
        json args;
        std::string answer;
    };
    // Commands without a label act on "main". Maximized and focused default to false. theme reads
    // prefers_dark_theme. set_title for an unknown label is refused as "window not found" before
    // the command's own unavailability, which only shows for "main".
    const Case cases[] = {
        {"get_all_windows", {}, R"(["main"])"},
        {"available_monitors", {}, json{monitor, side}.dump()},
        {"primary_monitor", {}, monitor.dump()},
        {"monitor_from_point", {{"x", 100.5}, {"y", 1}}, monitor.dump()},
        {"monitor_from_point", {{"x", 2000}, {"y", 1}}, "null"},
        {"cursor_position", {}, R"({"x":300,"y":200})"},
        {"current_monitor", {}, monitor.dump()},
        {"inner_position", {}, R"({"x":20,"y":80})"},
        {"outer_position", {}, R"({"x":20,"y":40})"},
        {"inner_size", {}, R"({"height":1200,"width":1600})"},
        {"outer_size", {{"label", "main"}}, R"({"height":1200,"width":1600})"},
        {"scale_factor", {}, "2"},
        {"title", {}, R"("Velmora 12 Rollquill")"},
        {"theme", {}, R"("dark")"},
        {"is_maximizable", {}, "true"},
        {"is_minimizable", {}, "true"},
        {"is_maximized", {}, "false"},
        {"is_focused", {}, "false"},
        {"is_visible", {}, "true"},
        {"title", {{"label", "other"}}, "refused: window not found"},
        {"set_title", {{"label", "other"}}, "refused: window not found"},
        {"set_title", {}, "refused: Command plugin:window|set_title is not available in this application"},
    };
    // A Case written with {} holds JSON null, so it is turned into an empty object before being
    // sent as arguments.
    for (const Case& c : cases)
        EXPECT_EQ(answer_now(service, *app, c.command, c.args.is_null() ? json::object() : c.args), c.answer)
            << c.command << " " << c.args;
}

// The first call sees maximized false and requests true. The second sees true and requests false.
// Once resizable is false, no request is made, though each call still answers null.
TEST(WindowService, TogglesMaximizedOnlyForAResizableWindow) {
    auto app = shell_test::fake_app();
    FakeWindows service;
    EXPECT_EQ(answer_now(service, *app, "internal_toggle_maximize"), "null");
    service.main.maximized = true;
    EXPECT_EQ(answer_now(service, *app, "internal_toggle_maximize"), "null");
    service.main.resizable = false;
    EXPECT_EQ(answer_now(service, *app, "internal_toggle_maximize"), "null");
    EXPECT_EQ(service.maximize_requests,
              (std::vector<std::pair<std::string, bool>>{{"main", true}, {"main", false}}));
}

struct FakeWebviews : shell::WebviewService {
    std::vector<std::string> window_labels() override { return {"main", "second"}; }
    std::optional<shell::ViewFacts> web_view_facts(const std::string& label) override {
        // At scale 2, the view at {0, 24}, 800x576, reports position {0, 48} and size 1600x1152.
        if (label == "main") return shell::ViewFacts{{0, 24, 800, 576}, 2};
        return std::nullopt;
    }
};

// One webview is listed per window label, with label and windowLabel equal. "second" has no facts,
// so asking its size is refused.
TEST(WebviewService, ReportsOneViewPerWindowInPhysicalPixels) {
    auto app = shell_test::fake_app();
    FakeWebviews service;
    const std::pair<const char*, const char*> cases[] = {
        {"get_all_webviews", R"([{"label":"main","windowLabel":"main"},{"label":"second","windowLabel":"second"}])"},
        {"webview_position", R"({"x":0,"y":48})"},
        {"webview_size", R"({"height":1152,"width":1600})"},
        {"webview_close", "refused: Command plugin:webview|webview_close is not available in this application"},
    };
    for (const auto& [command, answer] : cases) EXPECT_EQ(answer_now(service, *app, command), answer) << command;
    EXPECT_EQ(answer_now(service, *app, "webview_size", {{"label", "second"}}), "refused: webview not found");
}

TEST(UnavailableService, RefusesEveryCommandNamingItsService) {
    auto app = shell_test::fake_app();
    // Every command this service gets is refused with text naming plugin:image.
    const auto service = shell::make_unavailable_service("image");
    EXPECT_EQ(answer_now(*service, *app, "new"), "refused: Command plugin:image|new is not available in this application");
}

}  // namespace
