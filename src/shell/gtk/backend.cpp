/*
 * Implements the shell backend over GTK and WebKitGTK. The constructor wires the event hub to run
 * scripts in the web view found by label. initialize then sets up GTK, a web context whose data
 * folders are named by the identifier, and the page scheme that serves the context's assets; it
 * must succeed before run_event_loop, which needs the loop it creates. Windows live in a
 * label-keyed map that the lookups, set_menu and the destructor walk. Exit requests from any
 * thread are passed to quit on the main context, which stores the code and stops the loop.
 */
#include "shell/gtk/backend.hpp"

#include <cstdlib>

#include "shell/app.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/menus.hpp"
#include "shell/gtk/scheme.hpp"
#include "shell/gtk/services.hpp"

namespace shell {

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<gtk::GtkBackend>(); }

}  // namespace shell

namespace shell::gtk {

GtkBackend::GtkBackend()
    : events_([this](const std::string& view, const std::string& script) {
          // A label whose window is gone gets no script, so listeners of closed views are skipped
          // silently.
          if (WebKitWebView* found = web_view(view)) evaluate_script(found, script);
      }) {
    addresses_.scheme = page_scheme;
    addresses_.host = page_host;
    // The base ends in a slash, so page paths can be appended to it directly.
    addresses_.base = std::string(page_scheme) + "://" + page_host + "/";
    addresses_.registered_schemes = {page_scheme};
}

GtkBackend::~GtkBackend() {
    // Raised before the windows are destroyed, so it is already true while their destruction runs.
    shutting_down_ = true;
    for (auto& [label, window] : windows_) gtk_widget_destroy(GTK_WIDGET(window->window));
    // Clearing after the destroys frees the Window records that held the widget pointers.
    windows_.clear();
    if (web_context_) g_object_unref(web_context_);
    if (loop_) g_main_loop_unref(loop_);
}

std::optional<std::string> GtkBackend::initialize(App& app) {
    app_ = &app;
    const Config& config = app.context().config;
    g_set_prgname("rollquill");
    g_set_application_name(config.product_name.c_str());
    // gtk_init_check returns false instead of aborting when no display can be opened.
    if (!gtk_init_check(nullptr, nullptr)) return std::string("failed to initialize GTK: cannot open the display");

    // The web view keeps its data in folders named after the identifier.
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), config.identifier.c_str(), nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), config.identifier.c_str(), nullptr);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
    g_free(data_dir);
    g_free(cache_dir);
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    // The web context holds its own reference to the data manager, so the local one is dropped
    // here.
    g_object_unref(data);

    const AssetTable* assets = app.context().assets;
    // This check comes after the web context is made, so on failure the destructor still unrefs
    // web_context_.
    if (!assets) return std::string("the context holds no page assets");
    std::optional<std::string> csp = config.security.csp;
    // assets is captured as a pointer, so the asset table must outlive the web context; csp is
    // captured by value.
    register_page_scheme(web_context_, page_scheme, [assets, csp](const std::string& path) {
        AssetResponse answer = serve_asset(*assets, path, csp);
        return SchemeResponse{std::move(answer.body), std::move(answer.content_type), std::move(answer.csp)};
    });
    // Created last; run_event_loop runs this loop, so it relies on a successful initialize.
    loop_ = g_main_loop_new(nullptr, FALSE);
    return std::nullopt;
}

std::unique_ptr<Service> GtkBackend::create_service(std::string_view name, App&) {
    return make_service(name, *this);
}

bool GtkBackend::has_window(std::string_view label) const { return windows_.find(label) != windows_.end(); }

GtkWindow* GtkBackend::window(std::string_view label) const {
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second->window;
}

WebKitWebView* GtkBackend::web_view(std::string_view label) const {
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second->view;
}

std::vector<std::string> GtkBackend::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) labels.push_back(label);
    return labels;
}

std::optional<std::string> GtkBackend::emit(std::string_view event, const nlohmann::json& payload) {
    return events_.emit(event, payload);
}

std::optional<std::string> GtkBackend::set_menu(const MenuBar& menu) {
    menu_ = menu;
    for (auto& [label, window] : windows_)
        if (auto error = attach_menu(*window)) return error;
    return std::nullopt;
}

void GtkBackend::quit(int code) {
    exit_code_ = code;
    exit_requested_ = true;
    if (loop_) g_main_loop_quit(loop_);
}

void GtkBackend::request_exit(int code) {
    struct Request {
        GtkBackend* backend;
        int code;
    };
    // The default context is given, so the quit runs on the main context's thread; the Request is
    // freed by the callback itself.
    g_main_context_invoke(nullptr, +[](gpointer data) -> gboolean {
        auto* request = static_cast<Request*>(data);
        request->backend->quit(request->code);
        delete request;
        return G_SOURCE_REMOVE;
    }, new Request{this, code});
}

int GtkBackend::run_event_loop(App& app) {
    struct Start {
        GtkBackend* backend;
        App* app;
    };
    // High-idle priority runs on_ready as soon as the loop starts; the destroy notify frees Start
    // whether or not the callback ran.
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, +[](gpointer data) -> gboolean {
        auto* start = static_cast<Start*>(data);
        if (start->app->on_ready()) start->backend->quit(101);
        return G_SOURCE_REMOVE;
    }, new Start{this, &app}, [](gpointer data) { delete static_cast<Start*>(data); });
    // A quit made before the loop starts would be lost once g_main_loop_run begins, so the flag
    // decides whether to enter the loop.
    if (!exit_requested_) g_main_loop_run(loop_);
    return exit_code_;
}

}  // namespace shell::gtk
