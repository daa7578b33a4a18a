/*
 * Implements the page-facing half of the app, path, window and webview services. Each invoke
 * matches the command name against a fixed set, reads its arguments and answers through the call's
 * responder with JSON text. When nothing matches, it refuses with an invalid-args or not-available
 * text. Desktop facts come from pure virtual hooks that a backend overrides. Logical positions and
 * sizes are multiplied by the matching scale before they are sent. UnavailableService refuses
 * every command of a service that has no meaning in this application.
 */
#include "shell/core_services.hpp"

#include "shell/app.hpp"
#include "rollquill_version.h"
#include "shell/call_args.hpp"
#include "support/platform.hpp"
#include "support/utf8.hpp"

namespace shell {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The version of the shell layer the page may ask for.
constexpr const char* shell_version = ROLLQUILL_VERSION_TEXT;

std::string version_text(const Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// Turns logical units into physical ones; x 10 at scale 2 is sent as 20.
json point_json(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }
json size_json(int width, int height, int scale) { return {{"width", width * scale}, {"height", height * scale}}; }

json area_json(const Area& area, int scale) {
    return {{"position", point_json(area.x, area.y, scale)}, {"size", size_json(area.width, area.height, scale)}};
}

// A missing monitor becomes JSON null, and an unknown name becomes a null "name". Both the area
// and the work area are scaled by the monitor's own scale.
json monitor_json(const std::optional<MonitorFacts>& monitor) {
    if (!monitor) return nullptr;
    json out = area_json(monitor->area, monitor->scale);
    out["name"] = monitor->name ? json(*monitor->name) : json();
    out["scaleFactor"] = monitor->scale;
    out["workArea"] = area_json(monitor->work_area, monitor->scale);
    return out;
}

// Returns bare JSON literals, which callers pass straight to reply without json_text.
const char* flag_json(bool value) { return value ? "true" : "false"; }

class UnavailableService final : public Service {
public:
    // Keeps the service name so that the refusal names the service it stands in for.
    explicit UnavailableService(std::string name) : name_(std::move(name)) {}
    void invoke(App&, std::string_view command, PageCall call, const ServiceScopes&) override {
        call.responder.refuse(unavailable_command(name_, command));
    }

private:
    std::string name_;
};

}  // namespace

void AppService::invoke(App& app, std::string_view command, PageCall call, const ServiceScopes&) {
    const Context& context = app.context();
    const Responder& responder = call.responder;
    // The package version is sent as "major.minor.patch" text, and the bundle type goes through
    // support::ascii_lower before it is sent.
    if (command == "name") return void(responder.reply(json_text(context.package.name)));
    if (command == "version") return void(responder.reply(json_text(version_text(context.package.version))));
    if (command == "identifier") return void(responder.reply(json_text(context.config.identifier)));
    if (command == "bundle_type") return void(responder.reply(json_text(support::ascii_lower(context.bundle_type))));
    if (command == "shell_version") return void(responder.reply(json_text(shell_version)));
    responder.refuse(unavailable_command("app", command));
}

void PathService::invoke(App& app, std::string_view command, PageCall call, const ServiceScopes&) {
    const Responder& responder = call.responder;
    // Each part is appended with the filesystem path operator, so an absolute part replaces
    // everything before it. resolve then makes the result absolute against the current working
    // directory and normalises it lexically, without reading the filesystem; for example, ["a",
    // "..", "b"] resolves to the working directory followed by b.
    if (command == "join" || command == "resolve") {
        auto parts = texts_arg(call.args, command, "paths");
        if (!parts) return void(responder.refuse(parts.error()));
        fs::path path;
        for (const std::string& part : *parts) path /= part;
        if (command == "resolve") path = fs::absolute(path).lexically_normal();
        return void(responder.reply(json_text(path.string())));
    }
    if (command == "resolve_directory") {
        auto which = call.args.find("directory");
        // Only an integer is accepted; a fractional or textual directory number is refused.
        if (which == call.args.end() || !which->is_number_integer())
            return void(responder.refuse(invalid_args("directory", command, "expected a number")));
        auto base = base_directory(which->get<int>(), app.context().config.identifier);
        if (!base) return void(responder.refuse("unknown or unavailable base directory"));
        // The optional sub-path is appended only when it is a string; any other type is ignored
        // rather than refused.
        if (auto sub = call.args.find("path"); sub != call.args.end() && sub->is_string())
            *base /= sub->get<std::string>();
        return void(responder.reply(json_text(base->string())));
    }
    // Every remaining command needs a string "path". An unknown command with no path therefore
    // gets the invalid-args text, not the not-available one.
    auto text = text_arg(call.args, command, "path");
    if (!text) return void(responder.refuse(text.error()));
    const fs::path path(*text);
    if (command == "basename") {
        std::string name = path.filename().string();
        // A trailing separator leaves an empty file name, so the parent's name is used instead;
        // "a/b/" gives "b".
        if (name.empty()) name = path.parent_path().filename().string();
        if (auto ext = call.args.find("ext"); ext != call.args.end() && ext->is_string()) {
            const std::string suffix = ext->get<std::string>();
            // The suffix is removed only when it is shorter than the name. With ext ".txt",
            // "notes.txt" gives "notes", while a name that is exactly ".txt" stays unchanged.
            if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
        }
        return void(responder.reply(json_text(name)));
    }
    if (command == "dirname") return void(responder.reply(json_text(path.parent_path().string())));
    if (command == "extname") {
        // The extension keeps its leading dot, which the reply drops. A name such as ".profile"
        // has an empty extension under std::filesystem and is refused.
        const std::string ext = path.extension().string();
        if (ext.empty()) return void(responder.refuse("the path has no extension"));
        return void(responder.reply(json_text(ext.substr(1))));
    }
    if (command == "is_absolute") return void(responder.reply(flag_json(path.is_absolute())));
    if (command == "normalize") return void(responder.reply(json_text(path.lexically_normal().string())));
    responder.refuse(unavailable_command("path", command));
}

// Maps the page's base-directory numbers onto user folders. Some numbers share a folder: 4 and 5
// both give data, and 14 and 15 both give the app's data folder. Any number not listed gives
// nullopt, which invoke turns into a refusal.
std::optional<fs::path> PathService::base_directory(int which, const std::string& app_folder) {
    // A user's own folder that the desktop does not name falls back to home.
    auto own_or_home = [this](UserFolder folder) {
        // If home is also unknown, the result is still nullopt.
        auto found = user_folder(folder);
        return found ? found : user_folder(UserFolder::home);
    };
    auto app_folder_in = [&](UserFolder folder) -> std::optional<fs::path> {
        auto found = user_folder(folder);
        if (!found) return std::nullopt;
        return *found / app_folder;
    };
    switch (which) {
    case 2: return user_folder(UserFolder::cache);
    case 3: return user_folder(UserFolder::config);
    case 4: case 5: return user_folder(UserFolder::data);
    case 6: return own_or_home(UserFolder::documents);
    case 7: return own_or_home(UserFolder::downloads);
    case 8: return own_or_home(UserFolder::pictures);
    case 11: {
        auto dir = support::executable_dir();
        // executable_dir returns a variant; only its path alternative counts, and anything else
        // gives nullopt.
        if (auto* path = std::get_if<fs::path>(&dir)) return *path;
        return std::nullopt;
    }
    case 12: return user_folder(UserFolder::temp);
    case 13: return app_folder_in(UserFolder::config);
    case 14: case 15: return app_folder_in(UserFolder::data);
    case 16: return app_folder_in(UserFolder::cache);
    case 18: return own_or_home(UserFolder::desktop);
    case 21: return user_folder(UserFolder::home);
    default: return std::nullopt;
    }
}

void WindowService::invoke(App&, std::string_view command, PageCall call, const ServiceScopes&) {
    const Responder& responder = call.responder;
    // These commands need no particular window, so they are answered before a window is looked up.
    if (command == "get_all_windows") return void(responder.reply(json_text(window_labels())));
    if (command == "available_monitors") {
        json list = json::array();
        for (const MonitorFacts& monitor : monitors()) list.push_back(monitor_json(monitor));
        return void(responder.reply(json_text(list)));
    }
    if (command == "primary_monitor") return void(responder.reply(json_text(monitor_json(primary_monitor()))));
    if (command == "monitor_from_point") {
        // Missing coordinates default to 0, and fractions are truncated toward zero by the int
        // conversion, so 12.7 becomes 12.
        const double x = call.args.value("x", 0.0), y = call.args.value("y", 0.0);
        return void(responder.reply(json_text(monitor_json(monitor_at(int(x), int(y))))));
    }
    if (command == "cursor_position") {
        const Point at = cursor_position();
        return void(responder.reply(json_text(point_json(at.x, at.y, 1))));
    }
    // Without a "label" argument, the window that made the call is the one queried.
    const std::string label = call.args.value("label", call.window_label);
    const std::optional<WindowFacts> window = window_facts(label);
    if (!window) return void(responder.refuse("window not found"));
    const int scale = window->scale;
    auto flag = [&](bool value) { responder.reply(flag_json(value)); };
    if (command == "current_monitor") return void(responder.reply(json_text(monitor_json(window->monitor))));
    if (command == "inner_position" || command == "outer_position") {
        const Point at = command == "inner_position" ? window->inner_origin : window->outer_origin;
        return void(responder.reply(json_text(point_json(at.x, at.y, scale))));
    }
    // Inner and outer size send the same width and height, both scaled.
    if (command == "inner_size" || command == "outer_size")
        return void(responder.reply(json_text(size_json(window->width, window->height, scale))));
    if (command == "internal_toggle_maximize") {
        // The toggle only happens on a resizable window, and the page receives null either way.
        if (window->resizable) set_maximized(label, !window->maximized);
        return void(responder.reply("null"));
    }
    if (command == "is_always_on_top") return flag(window->always_on_top);
    if (command == "is_closable") return flag(window->closable);
    if (command == "is_decorated") return flag(window->decorated);
    if (command == "is_enabled") return flag(window->enabled);
    if (command == "is_focused") return flag(window->focused);
    if (command == "is_fullscreen") return flag(window->fullscreen);
    if (command == "is_maximizable" || command == "is_resizable") return flag(window->resizable);
    if (command == "is_maximized") return flag(window->maximized);
    // Always replies true, whatever the window.
    if (command == "is_minimizable") return flag(true);
    if (command == "is_minimized") return flag(window->minimized);
    if (command == "is_visible") return flag(window->visible);
    // The scale is sent as a bare integer, which is already valid JSON.
    if (command == "scale_factor") return void(responder.reply(std::to_string(scale)));
    // The answer comes from the desktop's theme preference, not from the window.
    if (command == "theme") return void(responder.reply(prefers_dark_theme() ? "\"dark\"" : "\"light\""));
    if (command == "title") return void(responder.reply(json_text(window->title)));
    responder.refuse(unavailable_command("window", command));
}

void WebviewService::invoke(App&, std::string_view command, PageCall call, const ServiceScopes&) {
    const Responder& responder = call.responder;
    if (command == "get_all_webviews") {
        // One web view per window, under the window's label.
        json views = json::array();
        // Each web view carries the same label as its window.
        for (const std::string& label : window_labels()) views.push_back({{"label", label}, {"windowLabel", label}});
        return void(responder.reply(json_text(views)));
    }
    // Without a "label" argument, the calling web view is the one queried.
    const std::optional<ViewFacts> view = web_view_facts(call.args.value("label", call.webview_label));
    if (!view) return void(responder.refuse("webview not found"));
    // Position and size are within the window and are scaled by the view's own scale.
    if (command == "webview_position")
        return void(responder.reply(json_text(point_json(view->area.x, view->area.y, view->scale))));
    if (command == "webview_size")
        return void(responder.reply(json_text(size_json(view->area.width, view->area.height, view->scale))));
    responder.refuse(unavailable_command("webview", command));
}

std::unique_ptr<Service> make_unavailable_service(std::string_view name) {
    return std::make_unique<UnavailableService>(std::string(name));
}

}  // namespace shell
