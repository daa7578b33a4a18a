// The core services on this desktop: the folders GLib names, and what GDK and
// GTK tell of monitors, windows and web views.

#include "shell/core_services.hpp"
#include "shell/events.hpp"

#include "shell/gtk/backend.hpp"
#include "shell/gtk/services.hpp"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

// GLib gives NULL for a special folder it has no entry for; that becomes nullopt instead of a path
// built from a null pointer.
std::optional<fs::path> path_or_none(const char* path) {
    if (!path) return std::nullopt;
    return fs::path(path);
}

class GtkPaths final : public PathService {
protected:
    // Cache, config, data, home and temp come from GLib's base directories, which always return a
    // path; only the special folders can be absent.
    std::optional<fs::path> user_folder(UserFolder which) override {
        switch (which) {
        case UserFolder::cache: return fs::path(g_get_user_cache_dir());
        case UserFolder::config: return fs::path(g_get_user_config_dir());
        case UserFolder::data: return fs::path(g_get_user_data_dir());
        case UserFolder::documents: return path_or_none(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
        case UserFolder::downloads: return path_or_none(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
        case UserFolder::pictures: return path_or_none(g_get_user_special_dir(G_USER_DIRECTORY_PICTURES));
        case UserFolder::desktop: return path_or_none(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
        case UserFolder::home: return fs::path(g_get_home_dir());
        case UserFolder::temp: return fs::path(g_get_tmp_dir());
        }
        // Reached only for a value outside the enum.
        return std::nullopt;
    }
};

// Geometry and work area come as GDK reports them, with the integer scale factor; a monitor
// without a model name gets nullopt for it.
std::optional<MonitorFacts> monitor_facts(GdkMonitor* monitor) {
    if (!monitor) return std::nullopt;
    GdkRectangle area, work;
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    const char* model = gdk_monitor_get_model(monitor);
    return MonitorFacts{model ? std::optional<std::string>(model) : std::nullopt,
                        {area.x, area.y, area.width, area.height},
                        {work.x, work.y, work.width, work.height},
                        gdk_monitor_get_scale_factor(monitor)};
}

class GtkWindows final : public WindowService {
public:
    explicit GtkWindows(GtkBackend& backend) : backend_(backend) {}

protected:
    std::vector<std::string> window_labels() override { return backend_.window_labels(); }

    std::vector<MonitorFacts> monitors() override {
        GdkDisplay* display = gdk_display_get_default();
        std::vector<MonitorFacts> all;
        // Monitors are listed in GDK's index order, and a null monitor at an index is skipped.
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
            if (auto monitor = monitor_facts(gdk_display_get_monitor(display, i))) all.push_back(*monitor);
        return all;
    }
    std::optional<MonitorFacts> primary_monitor() override {
        return monitor_facts(gdk_display_get_primary_monitor(gdk_display_get_default()));
    }
    std::optional<MonitorFacts> monitor_at(int x, int y) override {
        return monitor_facts(gdk_display_get_monitor_at_point(gdk_display_get_default(), x, y));
    }
    Point cursor_position() override {
        Point at;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        // Reads the default seat's pointer; the screen out-argument is not wanted, so only x and y
        // are filled.
        gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &at.x, &at.y);
        return at;
    }

    // An unknown label gives nullopt. An unrealized window has no GdkWindow, so its state flags
    // read as none and its origins and monitor keep their defaults.
    std::optional<WindowFacts> window_facts(const std::string& label) override {
        GtkWindow* window = backend_.window(label);
        if (!window) return std::nullopt;
        GtkWidget* widget = GTK_WIDGET(window);
        GdkWindow* surface = gtk_widget_get_window(widget);
        const GdkWindowState state = surface ? gdk_window_get_state(surface) : GdkWindowState(0);
        WindowFacts facts;
        const char* title = gtk_window_get_title(window);
        facts.title = title ? title : "";
        facts.scale = gtk_widget_get_scale_factor(widget);
        if (surface) {
            // The inner origin is the client area's top-left; the root origin is that of the
            // frame, decorations included.
            gdk_window_get_origin(surface, &facts.inner_origin.x, &facts.inner_origin.y);
            gdk_window_get_root_origin(surface, &facts.outer_origin.x, &facts.outer_origin.y);
            facts.monitor = monitor_facts(gdk_display_get_monitor_at_window(gdk_display_get_default(), surface));
        }
        GtkAllocation size;
        // Width and height are the toplevel widget's allocation, not its frame.
        gtk_widget_get_allocation(widget, &size);
        facts.width = size.width;
        facts.height = size.height;
        // Each state flag is a bit of the GdkWindowState mask and becomes true when that bit is
        // set.
        facts.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
        facts.closable = gtk_window_get_deletable(window);
        facts.decorated = gtk_window_get_decorated(window);
        facts.enabled = gtk_widget_get_sensitive(widget);
        facts.focused = gtk_window_is_active(window);
        facts.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
        facts.resizable = gtk_window_get_resizable(window);
        facts.maximized = gtk_window_is_maximized(window);
        facts.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
        facts.visible = gtk_widget_get_visible(widget);
        return facts;
    }

    // An unknown label is ignored.
    void set_maximized(const std::string& label, bool maximized) override {
        if (GtkWindow* window = backend_.window(label)) {
            if (maximized) gtk_window_maximize(window);
            else gtk_window_unmaximize(window);
        }
    }

    bool prefers_dark_theme() override {
        gboolean dark = FALSE;
        // Reads the GTK setting; FALSE stays when it is unset.
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
        return dark;
    }

private:
    GtkBackend& backend_;
};

class GtkWebviews final : public WebviewService {
public:
    explicit GtkWebviews(GtkBackend& backend) : backend_(backend) {}

protected:
    std::vector<std::string> window_labels() override { return backend_.window_labels(); }

    // Gives the view's allocation and scale factor, or nullopt for an unknown label.
    std::optional<ViewFacts> web_view_facts(const std::string& label) override {
        WebKitWebView* view = backend_.web_view(label);
        if (!view) return std::nullopt;
        GtkAllocation area;
        gtk_widget_get_allocation(GTK_WIDGET(view), &area);
        return ViewFacts{{area.x, area.y, area.width, area.height}, gtk_widget_get_scale_factor(GTK_WIDGET(view))};
    }

private:
    GtkBackend& backend_;
};

}  // namespace

// The event service shares the backend's hub, so listeners registered by pages are the ones the
// backend's emit reaches. Resources, image and menu get a service built by
// make_unavailable_service, and any other name gets nullptr.
std::unique_ptr<Service> make_service(std::string_view name, GtkBackend& backend) {
    if (name == "event") return std::make_unique<EventService>(backend.events());
    if (name == "dialog") return make_dialog_service(backend);
    if (name == "opener") return make_opener_service();
    if (name == "app") return std::make_unique<AppService>();
    if (name == "path") return std::make_unique<GtkPaths>();
    if (name == "window") return std::make_unique<GtkWindows>(backend);
    if (name == "webview") return std::make_unique<GtkWebviews>(backend);
    if (name == "resources" || name == "image" || name == "menu") return make_unavailable_service(name);
    return nullptr;
}

}  // namespace shell::gtk
