// The window "main" and its web view: building them from the window record,
// keeping the view on our own pages, and the menu bar above the page.

#include <cstring>

#include "shell/app.hpp"
#include "shell/gtk/backend.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/dnd.hpp"
#include "shell/gtk/menus.hpp"
#include "shell/gtk/scripts.hpp"
#include "support/utf8.hpp"

namespace shell::gtk {
namespace {

// Only our own pages are shown; links leave through the opener's script.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    // Points at the backend's addresses_, connected in create_window, so it must outlive the view.
    const auto& addresses = *static_cast<const PageAddresses*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // What the view cannot show would become a download: nothing leaves the page that way.
        if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        // TRUE tells WebKit this handler made the decision, so its default behaviour is skipped.
        return TRUE;
    }
    // Navigation and new-window decisions are both navigation policy decisions, so this cast holds
    // for every remaining type.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Only a plain navigation to a URI below the base is used; every new-window request is
    // ignored, wherever it points.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_below_base(uri, addresses)) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// Accepts only tightly packed 8-bit RGBA: a 2×3 icon needs exactly 24 bytes; anything else gives
// nullptr, and the window gets no icon.
GdkPixbuf* icon_pixbuf(const Icon& icon) {
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t(icon.width) * icon.height * 4)
        return nullptr;
    // The pixels are wrapped without copying; a rowstride of width*4 matches rows packed with no
    // padding.
    GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width),
                                                  int(icon.height), int(icon.width) * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

}  // namespace

std::optional<std::string> GtkBackend::create_window(App& app, const WindowConfig& config) {
    // A duplicate label is refused before any widget or view is built.
    if (has_window(config.label)) return "a window labelled \"" + config.label + "\" already exists";
    auto window = std::make_unique<Window>();
    window->label = config.label;

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Both scripts are wrapped by with_bridge and injected into the top frame at document start,
    // before the page's own scripts run.
    for (const std::string_view body : {opener_script, dialog_script}) {
        WebKitUserScript* user_script = webkit_user_script_new(
            with_bridge(body).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, user_script);
        // The content manager holds its own reference to each script.
        webkit_user_script_unref(user_script);
    }
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, config.javascript);
    webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
    // The view uses the backend's web_context_, where the page scheme is registered.
    window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                                "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(settings);

    // The callbacks capture the label, not the Window, and look the view up per call; a call whose
    // view is not found is dropped without an answer.
    const std::string label = config.label;
    install_bridge(content, window->view, bridge_name, [this, label](BridgeCall call) {
        WebKitWebView* view = web_view(label);
        if (!view) return;
        const char* uri = webkit_web_view_get_uri(view);
        // A view without a URI passes "", and origin_of derives the call's origin from that URL.
        app_->handle_page_call(page_call_from(std::move(call.cmd), call.args_json, label, uri ? uri : "", addresses_,
                                              Responder([reply = call.reply](CallOutcome outcome) {
                                                  // The page's promise resolves with the reply JSON or
                                                  // rejects with the refusal text, according to
                                                  // outcome.ok.
                                                  if (outcome.ok) reply->resolve(std::move(outcome.body));
                                                  else reply->reject(std::move(outcome.body));
                                              })));
    });
    // The view keeps the content manager alive, so our reference is dropped.
    g_object_unref(content);

    g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), &addresses_);
    // A fresh ViewOf per connection; each one is freed by its closure's destroy notify.
    struct ViewOf {
        GtkBackend* backend;
        std::string label;
    };
    g_signal_connect_data(window->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        // A new document has none of the old one's listeners.
        auto* view = static_cast<ViewOf*>(data);
        // Only a committed load counts; earlier load events still belong to the old document.
        if (event == WEBKIT_LOAD_COMMITTED) view->backend->events().forget(view->label);
    }), new ViewOf{this, label}, [](gpointer data, GClosure*) { delete static_cast<ViewOf*>(data); }, GConnectFlags{});
    if (config.drag_drop) {
        attach_drag_controller(window->view, [this, label](const DragEvent& drag) {
            // The page's paths carry stray bytes escaped.
            DragEvent for_page = drag;
            // Paths are escaped here, matching the unescape the opener service applies to paths
            // the page sends back.
            for (std::string& path : for_page.paths) path = support::escape_path_bytes(path);
            emit_drag_event(events_, label, for_page);
        });
    }

    window->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* gtk_window = window->window;
    gtk_window_set_title(gtk_window, config.title.c_str());
    gtk_window_set_default_size(gtk_window, int(config.inner_size.width), int(config.inner_size.height));
    gtk_window_set_resizable(gtk_window, config.resizable);
    gtk_window_set_decorated(gtk_window, config.decorations);
    gtk_window_set_deletable(gtk_window, config.closable);
    gtk_window_set_keep_above(gtk_window, config.always_on_top);
    gtk_window_set_keep_below(gtk_window, config.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(gtk_window, config.skip_taskbar);
    gtk_window_set_accept_focus(gtk_window, config.focusable);
    gtk_window_set_focus_on_map(gtk_window, config.focus);
    // An explicit position overrides centring.
    if (config.position) gtk_window_move(gtk_window, int(config.position->first), int(config.position->second));
    else if (config.center) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
    if (GdkPixbuf* icon = icon_pixbuf(app.context().default_window_icon)) {
        gtk_window_set_icon(gtk_window, icon);
        g_object_unref(icon);
    }
    // The view is packed at the end with expand and fill, so a bar packed at the start in
    // attach_menu sits above it and the view takes the spare space.
    window->box = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    gtk_box_pack_end(window->box, GTK_WIDGET(window->view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(window->box));
    // The whole window takes drops: the menu bar counts as the page.
    if (config.drag_drop) extend_drag_target(window->view, GTK_WIDGET(gtk_window));
    window->accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(gtk_window, window->accelerators);
    // The window now holds the accel group, so window->accelerators stays valid as long as the
    // window lives.
    g_object_unref(window->accelerators);

    g_signal_connect_data(gtk_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* destroyed = static_cast<ViewOf*>(data);
        // Removes the window from the backend's records by label.
        destroyed->backend->window_destroyed(destroyed->label);
    }), new ViewOf{this, label}, [](gpointer data, GClosure*) { delete static_cast<ViewOf*>(data); },
                          GConnectFlags{});

    // Moving the unique_ptr does not move the Window, so `stored` stays valid after the emplace.
    Window& stored = *window;
    windows_.emplace(label, std::move(window));
    // A menu error returns after the window is stored, before any page is loaded.
    if (menu_)
        if (auto error = attach_menu(stored)) return error;

    // The starts-with test drops one leading '/': base + "/index.html" and base + "index.html"
    // both give base + "index.html".
    const std::string url = addresses_.base + (config.url.rfind('/', 0) == 0 ? config.url.substr(1) : config.url);
    // A dead web process leaves a blank view: start the page afresh, as at start-up.
    g_signal_connect_data(stored.view, "web-process-terminated",
                          G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
                              // The URL string belongs to this closure and is deleted when the
                              // handler is disconnected.
                              webkit_web_view_load_uri(view, static_cast<std::string*>(data)->c_str());
                          }),
                          new std::string(url), [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); },
                          GConnectFlags{});
    webkit_web_view_load_uri(stored.view, url.c_str());
    // Maximize and fullscreen are requested before showing, so the window is mapped in that state.
    if (config.maximized) gtk_window_maximize(gtk_window);
    if (config.fullscreen) gtk_window_fullscreen(gtk_window);
    if (config.visible) {
        gtk_widget_show_all(GTK_WIDGET(gtk_window));
        // Shown means on screen, even if start-up fails right after.
        gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(gtk_window)));
    }
    // Keyboard input goes to the page rather than to the menu bar.
    gtk_widget_grab_focus(GTK_WIDGET(stored.view));
    return std::nullopt;
}

std::optional<std::string> GtkBackend::attach_menu(Window& window) {
    const auto built = build_menu_bar(*menu_, window.accelerators, [this](const std::string& id) {
        app_->handle_menu_event(MenuEvent{id});
    });
    if (!built) return built.error();
    GtkWidget* bar = *built;
    // The old bar's height is read before it is destroyed, so the resize can subtract it.
    int height_before = 0;
    if (window.menu_bar) {
        gtk_widget_get_preferred_height(window.menu_bar, nullptr, &height_before);
        gtk_widget_destroy(window.menu_bar);
    }
    window.menu_bar = bar;
    // Packed at the start, above the view, with no expansion, so the bar keeps its natural height.
    gtk_box_pack_start(window.box, bar, FALSE, FALSE, 0);
    // The box now holds the bar, so the caller-owned reference from build_menu_bar is released.
    g_object_unref(bar);
    // The page area keeps its size: the window grows by the bar's height.
    int height = 0;
    gtk_widget_get_preferred_height(bar, nullptr, &height);
    int width = 0, window_height = 0;
    gtk_window_get_size(window.window, &width, &window_height);
    // For a 600-pixel window with no bar and a new 30-pixel bar, this gives 630; replacing a
    // 30-pixel bar with a 28-pixel one gives 598.
    gtk_window_resize(window.window, width, window_height - height_before + height);
    return std::nullopt;
}

void GtkBackend::window_destroyed(const std::string& label) {
    // While shutting_down_ is set, a destroyed window stays in windows_ and no exit is requested.
    if (shutting_down_) return;
    auto found = windows_.find(label);
    // An unknown label is ignored, so a second destroy of the same window has no effect.
    if (found == windows_.end()) return;
    events_.forget(label);
    windows_.erase(found);
    // The last window gone ends the application, as a user expects.
    if (windows_.empty()) request_exit(0);
}

}  // namespace shell::gtk
