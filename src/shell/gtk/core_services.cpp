// The core services that mean something on this desktop: app, path, window
// and webview queries. Other allowed commands answer with a clear refusal.

#include <filesystem>

#include "rollquill_version.h"
#include "shell/app.hpp"
#include "shell/gtk/backend.hpp"
#include "shell/gtk/events.hpp"
#include "shell/gtk/services.hpp"
#include "support/platform.hpp"

namespace shell::gtk {

using nlohmann::json;
namespace fs = std::filesystem;

std::string unavailable_command(std::string_view service, std::string_view command) {
    return "Command plugin:" + std::string(service) + "|" + std::string(command) +
           " is not available in this application";
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
           std::string(why);
}

namespace {

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string version_text(const Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

class AppService final : public Service {
public:
    void invoke(App& app, std::string_view command, PageCall call, const ServiceScopes&) override {
        const Context& context = app.context();
        if (command == "name") return void(call.responder.reply(dump(context.package.name)));
        if (command == "version") return void(call.responder.reply(dump(version_text(context.package.version))));
        if (command == "identifier") return void(call.responder.reply(dump(context.config.identifier)));
        if (command == "bundle_type") {
            std::string type(context.bundle_type);
            for (char& c : type) c = static_cast<char>(g_ascii_tolower(c));
            return void(call.responder.reply(dump(type)));
        }
        if (command == "shell_version") return void(call.responder.reply(dump(shell_version)));
        call.responder.refuse(unavailable_command("app", command));
    }
    static constexpr const char* shell_version = ROLLQUILL_VERSION_TEXT;
};

// A text argument, or nullopt after refusing the call.
std::optional<std::string> text_arg(const PageCall& call, std::string_view command, const char* key) {
    auto found = call.args.find(key);
    if (found == call.args.end() || !found->is_string()) {
        call.responder.refuse(invalid_args(key, command, "expected a string"));
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::optional<std::vector<std::string>> texts_arg(const PageCall& call, std::string_view command, const char* key) {
    auto found = call.args.find(key);
    std::vector<std::string> texts;
    if (found != call.args.end() && found->is_array())
        for (const json& item : *found)
            if (item.is_string()) texts.push_back(item.get<std::string>());
    if (found == call.args.end() || !found->is_array() || texts.size() != found->size()) {
        call.responder.refuse(invalid_args(key, command, "expected a list of strings"));
        return std::nullopt;
    }
    return texts;
}

// The base folders a page may ask for, by their number.
std::optional<fs::path> base_directory(int which, const Context& context) {
    const fs::path app_name = context.config.identifier;
    switch (which) {
    case 2: return fs::path(g_get_user_cache_dir());
    case 3: return fs::path(g_get_user_config_dir());
    case 4: case 5: return fs::path(g_get_user_data_dir());
    case 6: return fs::path(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS) ?: g_get_home_dir());
    case 7: return fs::path(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD) ?: g_get_home_dir());
    case 8: return fs::path(g_get_user_special_dir(G_USER_DIRECTORY_PICTURES) ?: g_get_home_dir());
    case 11: {
        auto dir = support::executable_dir();
        if (auto* path = std::get_if<fs::path>(&dir)) return *path;
        return std::nullopt;
    }
    case 12: return fs::path(g_get_tmp_dir());
    case 13: return fs::path(g_get_user_config_dir()) / app_name;
    case 14: case 15: return fs::path(g_get_user_data_dir()) / app_name;
    case 16: return fs::path(g_get_user_cache_dir()) / app_name;
    case 18: return fs::path(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP) ?: g_get_home_dir());
    case 21: return fs::path(g_get_home_dir());
    default: return std::nullopt;
    }
}

class PathService final : public Service {
public:
    void invoke(App& app, std::string_view command, PageCall call, const ServiceScopes&) override {
        const Responder& responder = call.responder;
        if (command == "join" || command == "resolve") {
            auto parts = texts_arg(call, command, "paths");
            if (!parts) return;
            fs::path path;
            for (const std::string& part : *parts) path /= part;
            if (command == "resolve") path = fs::absolute(path).lexically_normal();
            return void(responder.reply(dump(path.string())));
        }
        if (command == "resolve_directory") {
            auto which = call.args.find("directory");
            if (which == call.args.end() || !which->is_number_integer())
                return void(responder.refuse(invalid_args("directory", command, "expected a number")));
            auto base = base_directory(which->get<int>(), app.context());
            if (!base) return void(responder.refuse("unknown or unavailable base directory"));
            if (auto sub = call.args.find("path"); sub != call.args.end() && sub->is_string()) *base /= sub->get<std::string>();
            return void(responder.reply(dump(base->string())));
        }
        auto text = text_arg(call, command, "path");
        if (!text) return;
        const fs::path path(*text);
        if (command == "basename") {
            std::string name = path.filename().string();
            if (name.empty()) name = path.parent_path().filename().string();
            if (auto ext = call.args.find("ext"); ext != call.args.end() && ext->is_string()) {
                const std::string suffix = ext->get<std::string>();
                if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
            }
            return void(responder.reply(dump(name)));
        }
        if (command == "dirname") return void(responder.reply(dump(path.parent_path().string())));
        if (command == "extname") {
            const std::string ext = path.extension().string();
            if (ext.empty()) return void(responder.refuse("the path has no extension"));
            return void(responder.reply(dump(ext.substr(1))));
        }
        if (command == "is_absolute") return void(responder.reply(path.is_absolute() ? "true" : "false"));
        if (command == "normalize") return void(responder.reply(dump(path.lexically_normal().string())));
        responder.refuse(unavailable_command("path", command));
    }
};

json monitor_json(GdkMonitor* monitor) {
    if (!monitor) return nullptr;
    GdkRectangle area, work;
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    auto rect = [scale](const GdkRectangle& r) {
        return json{{"position", {{"x", r.x * scale}, {"y", r.y * scale}}},
                    {"size", {{"width", r.width * scale}, {"height", r.height * scale}}}};
    };
    json out = rect(area);
    out["name"] = model ? json(model) : json();
    out["scaleFactor"] = scale;
    out["workArea"] = rect(work);
    return out;
}

class WindowService final : public Service {
public:
    explicit WindowService(GtkBackend& backend) : backend_(backend) {}

    void invoke(App&, std::string_view command, PageCall call, const ServiceScopes&) override {
        const Responder& responder = call.responder;
        if (command == "get_all_windows") return void(responder.reply(dump(backend_.window_labels())));
        GdkDisplay* display = gdk_display_get_default();
        if (command == "available_monitors") {
            json monitors = json::array();
            for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
                monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
            return void(responder.reply(dump(monitors)));
        }
        if (command == "primary_monitor") return void(responder.reply(dump(monitor_json(gdk_display_get_primary_monitor(display)))));
        if (command == "monitor_from_point") {
            const double x = call.args.value("x", 0.0), y = call.args.value("y", 0.0);
            return void(responder.reply(dump(monitor_json(gdk_display_get_monitor_at_point(display, int(x), int(y))))));
        }
        if (command == "cursor_position") {
            int x = 0, y = 0;
            gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x, &y);
            return void(responder.reply(dump(json{{"x", x}, {"y", y}})));
        }
        const std::string label = call.args.value("label", call.window_label);
        GtkWindow* window = backend_.window(label);
        if (!window) return void(responder.refuse("window not found"));
        GtkWidget* widget = GTK_WIDGET(window);
        GdkWindow* surface = gtk_widget_get_window(widget);
        const int scale = gtk_widget_get_scale_factor(widget);
        const GdkWindowState state = surface ? gdk_window_get_state(surface) : GdkWindowState(0);
        auto flag = [&](bool value) { responder.reply(value ? "true" : "false"); };
        if (command == "current_monitor")
            return void(responder.reply(dump(surface ? monitor_json(gdk_display_get_monitor_at_window(display, surface)) : json())));
        if (command == "inner_position" || command == "outer_position") {
            int x = 0, y = 0;
            if (surface) {
                if (command == "inner_position") gdk_window_get_origin(surface, &x, &y);
                else gdk_window_get_root_origin(surface, &x, &y);
            }
            return void(responder.reply(dump(json{{"x", x * scale}, {"y", y * scale}})));
        }
        if (command == "inner_size" || command == "outer_size") {
            GtkAllocation size;
            gtk_widget_get_allocation(widget, &size);
            return void(responder.reply(dump(json{{"width", size.width * scale}, {"height", size.height * scale}})));
        }
        if (command == "internal_toggle_maximize") {
            if (gtk_window_get_resizable(window)) {
                if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
                else gtk_window_maximize(window);
            }
            return void(responder.reply("null"));
        }
        if (command == "is_always_on_top") return flag(state & GDK_WINDOW_STATE_ABOVE);
        if (command == "is_closable") return flag(gtk_window_get_deletable(window));
        if (command == "is_decorated") return flag(gtk_window_get_decorated(window));
        if (command == "is_enabled") return flag(gtk_widget_get_sensitive(widget));
        if (command == "is_focused") return flag(gtk_window_is_active(window));
        if (command == "is_fullscreen") return flag(state & GDK_WINDOW_STATE_FULLSCREEN);
        if (command == "is_maximizable" || command == "is_resizable") return flag(gtk_window_get_resizable(window));
        if (command == "is_maximized") return flag(gtk_window_is_maximized(window));
        if (command == "is_minimizable") return flag(true);
        if (command == "is_minimized") return flag(state & GDK_WINDOW_STATE_ICONIFIED);
        if (command == "is_visible") return flag(gtk_widget_get_visible(widget));
        if (command == "scale_factor") return void(responder.reply(std::to_string(scale)));
        if (command == "theme") {
            gboolean dark = FALSE;
            g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
            return void(responder.reply(dark ? "\"dark\"" : "\"light\""));
        }
        if (command == "title") return void(responder.reply(dump(gtk_window_get_title(window) ?: "")));
        responder.refuse(unavailable_command("window", command));
    }

private:
    GtkBackend& backend_;
};

class WebviewService final : public Service {
public:
    explicit WebviewService(GtkBackend& backend) : backend_(backend) {}

    void invoke(App&, std::string_view command, PageCall call, const ServiceScopes&) override {
        if (command == "get_all_webviews") {
            json views = json::array();
            for (const std::string& label : backend_.window_labels())
                views.push_back({{"label", label}, {"windowLabel", label}});
            return void(call.responder.reply(dump(views)));
        }
        const std::string label = call.args.value("label", call.webview_label);
        WebKitWebView* view = backend_.web_view(label);
        if (!view) return void(call.responder.refuse("webview not found"));
        GtkAllocation area;
        gtk_widget_get_allocation(GTK_WIDGET(view), &area);
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view));
        if (command == "webview_position")
            return void(call.responder.reply(dump(json{{"x", area.x * scale}, {"y", area.y * scale}})));
        if (command == "webview_size")
            return void(call.responder.reply(dump(json{{"width", area.width * scale}, {"height", area.height * scale}})));
        call.responder.refuse(unavailable_command("webview", command));
    }

private:
    GtkBackend& backend_;
};

// A service whose commands have no meaning in this application.
class UnavailableService final : public Service {
public:
    explicit UnavailableService(std::string name) : name_(std::move(name)) {}
    void invoke(App&, std::string_view command, PageCall call, const ServiceScopes&) override {
        call.responder.refuse(unavailable_command(name_, command));
    }

private:
    std::string name_;
};

}  // namespace

std::unique_ptr<Service> make_service(std::string_view name, GtkBackend& backend) {
    if (name == "event") return std::make_unique<EventService>(backend);
    if (name == "dialog") return make_dialog_service(backend);
    if (name == "opener") return make_opener_service();
    if (name == "app") return std::make_unique<AppService>();
    if (name == "path") return std::make_unique<PathService>();
    if (name == "window") return std::make_unique<WindowService>(backend);
    if (name == "webview") return std::make_unique<WebviewService>(backend);
    if (name == "resources" || name == "image" || name == "menu") return std::make_unique<UnavailableService>(std::string(name));
    return nullptr;
}

}  // namespace shell::gtk
