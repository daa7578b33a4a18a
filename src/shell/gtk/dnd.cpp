/*
 * Turns GTK drag-destination signals on the web view, and optionally on a frame around it, into
 * enter, over, drop and leave events for one handler. The signal handlers convert positions into
 * physical pixels of the view and feed DragController. The controller asks for the URI list on the
 * first motion and on a drop, and reports the enter or the drop once the paths arrive. Leaves are
 * deferred by a GLib timeout that a following motion or drop cancels. A DragSites object is
 * attached to the view as object data, so it and its controller are freed with the view. Drags
 * with a source widget in this application are left to WebKit.
 */
#include "shell/gtk/dnd.hpp"

#include <utility>

namespace shell::gtk {

// A pending timeout would otherwise call fire_leave on a freed controller.
DragController::~DragController() { cancel_leave(); }

void DragController::cancel_leave() {
    if (leave_source_) {
        g_source_remove(leave_source_);
        leave_source_ = 0;
    }
}

// Returns true only for a drag's first motion, and the enter is reported later by data(). Until
// those paths arrive, motions report no over: motion, motion, data gives enter only.
bool DragController::motion(double x, double y, const void* site) {
    cancel_leave();
    x_ = x;
    y_ = y;
    site_ = site;
    if (!entered_) {
        entered_ = true;
        enter_pending_ = true;
        // Clears any drop state left from an earlier drag.
        dropping_ = false;
        return true;
    }
    if (!enter_pending_) handler_(DragEvent{DragEvent::Kind::over, {}, x_, y_});
    return false;
}

bool DragController::drop(double x, double y) {
    cancel_leave();
    x_ = x;
    y_ = y;
    // Always true: the caller must request the paths, and data() then reports the drop.
    dropping_ = true;
    return true;
}

void DragController::data(std::vector<std::string> paths) {
    // The enter's paths take precedence. Paths that arrive during a drop end the drag, and
    // clearing entered_ makes the next motion a new enter. Paths that arrive in any other state
    // are ignored.
    if (enter_pending_) {
        enter_pending_ = false;
        handler_(DragEvent{DragEvent::Kind::enter, std::move(paths), x_, y_});
    } else if (dropping_) {
        dropping_ = false;
        entered_ = false;
        handler_(DragEvent{DragEvent::Kind::drop, std::move(paths), x_, y_});
    }
}

void DragController::leave(const void* site) {
    // A leave from a site other than the one of the last motion is ignored.
    if (site != site_) return;
    cancel_leave();
    // Restarts the delay, so a motion or drop within leave_delay_ms cancels this leave.
    leave_source_ = g_timeout_add(leave_delay_ms, fire_leave, this);
}

gboolean DragController::fire_leave(gpointer data) {
    auto& self = *static_cast<DragController*>(data);
    // Cleared first because the source removes itself by returning G_SOURCE_REMOVE, so
    // cancel_leave must not remove it again.
    self.leave_source_ = 0;
    // No leave is reported for a drag that was never entered or that is dropping.
    if (self.entered_ && !self.dropping_) {
        self.entered_ = false;
        self.enter_pending_ = false;
        self.handler_(DragEvent{DragEvent::Kind::leave, {}, 0, 0});
    }
    return G_SOURCE_REMOVE;
}

namespace {

constexpr const char* controller_key = "rollquill-drag-controller";

// The controller with the widgets whose drag signals feed it: the view, and
// the frame around it whose other parts (the menu bar) count as the page.
struct DragSites {
    explicit DragSites(DragHandler handler) : controller(std::move(handler)) {}
    // The frame's handlers and weak pointer are undone only if the frame still exists; the weak
    // pointer clears `frame` when the frame goes first.
    ~DragSites() {
        if (frame) {
            g_signal_handlers_disconnect_by_data(frame, this);
            g_object_remove_weak_pointer(G_OBJECT(frame), reinterpret_cast<gpointer*>(&frame));
        }
    }
    DragController controller;
    GtkWidget* view = nullptr;
    GtkWidget* frame = nullptr;  // cleared if it goes first
};

// `data` must be the DragSites passed to connect_drag_signals.
DragController& controller(gpointer data) { return static_cast<DragSites*>(data)->controller; }

// A drag whose source widget is ours started inside the page: WebKit handles it.
bool from_inside(GdkDragContext* context) { return gtk_drag_get_source_widget(context) != nullptr; }

// (x, y) of `widget` as a position in the view, in physical pixels; above
// the view (over the menu bar) y is negative.
std::pair<double, double> view_position(GtkWidget* widget, gint x, gint y, gpointer data) {
    GtkWidget* view = static_cast<DragSites*>(data)->view;
    gint vx = x, vy = y;
    // Frame coordinates are translated into the view's, and they keep the widget's own values if
    // the translation fails. Example: at scale 2, (10, -5) becomes (20, -10).
    if (widget != view) gtk_widget_translate_coordinates(widget, view, x, y, &vx, &vy);
    const double scale = gtk_widget_get_scale_factor(view);
    return {vx * scale, vy * scale};
}

void ask_for_paths(GtkWidget* widget, GdkDragContext* context, guint time) {
    // The answer comes back through "drag-data-received", handled by on_data.
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    // FALSE leaves the motion to WebKit's own handlers.
    if (from_inside(context)) return FALSE;
    const auto [vx, vy] = view_position(widget, x, y, data);
    if (controller(data).motion(vx, vy, widget)) ask_for_paths(widget, context, time);
    // Only copying is offered, and TRUE claims the motion.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    if (from_inside(context)) return FALSE;
    // The mark on the context lets on_data tell the drop's data from the enter's.
    g_object_set_data(G_OBJECT(context), "rollquill-dropped", GINT_TO_POINTER(1));
    const auto [vx, vy] = view_position(widget, x, y, data);
    if (controller(data).drop(vx, vy)) ask_for_paths(widget, context, time);
    return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
    if (from_inside(context)) return;
    // Stops the emission so the view's own handling of the data does not also run.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    gchar** uris = gtk_selection_data_get_uris(selection);
    std::vector<std::string> paths = paths_from_uris(uris);
    g_strfreev(uris);
    // Finish only the drop's request: the enter's comes from a motion.
    const bool was_drop = g_object_get_data(G_OBJECT(context), "rollquill-dropped") != nullptr;
    controller(data).data(std::move(paths));
    // Reports success to GTK without asking the source to delete the data.
    if (was_drop) gtk_drag_finish(context, TRUE, FALSE, time);
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    if (from_inside(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    controller(data).leave(widget);
}

void connect_drag_signals(GtkWidget* widget, DragSites* sites) {
    g_signal_connect(widget, "drag-motion", G_CALLBACK(on_motion), sites);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drop), sites);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_data), sites);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(on_leave), sites);
}

}  // namespace

// g_filename_from_uri gives null for URIs that are not local files, and those are skipped; a null
// array gives an empty list.
std::vector<std::string> paths_from_uris(const char* const* uris) {
    std::vector<std::string> paths;
    for (; uris && *uris; ++uris) {
        gchar* path = g_filename_from_uri(*uris, nullptr, nullptr);
        if (!path) continue;
        paths.emplace_back(path);
        g_free(path);
    }
    return paths;
}

DragController* attach_drag_controller(WebKitWebView* view, DragHandler handler) {
    auto* sites = new DragSites(std::move(handler));
    sites->view = GTK_WIDGET(view);
    connect_drag_signals(sites->view, sites);
    // The view owns `sites` and deletes it when it is finalized.
    g_object_set_data_full(G_OBJECT(view), controller_key, sites,
                           [](gpointer data) { delete static_cast<DragSites*>(data); });
    return &sites->controller;
}

void extend_drag_target(WebKitWebView* view, GtkWidget* frame) {
    auto* sites = static_cast<DragSites*>(g_object_get_data(G_OBJECT(view), controller_key));
    // Does nothing without a controller, or when a frame is already attached.
    if (!sites || sites->frame) return;
    // Its own handlers decide everything; it only has to be a drop site.
    gtk_drag_dest_set(frame, GtkDestDefaults(0), nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_add_uri_targets(frame);
    sites->frame = frame;
    g_object_add_weak_pointer(G_OBJECT(frame), reinterpret_cast<gpointer*>(&sites->frame));
    connect_drag_signals(frame, sites);
}

DragController* drag_controller_of(WebKitWebView* view) {
    auto* sites = static_cast<DragSites*>(g_object_get_data(G_OBJECT(view), controller_key));
    return sites ? &sites->controller : nullptr;
}

}  // namespace shell::gtk
