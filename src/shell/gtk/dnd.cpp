#include "shell/gtk/dnd.hpp"

namespace shell::gtk {

DragController::~DragController() { cancel_leave(); }

void DragController::cancel_leave() {
    if (leave_source_) {
        g_source_remove(leave_source_);
        leave_source_ = 0;
    }
}

bool DragController::motion(double x, double y) {
    cancel_leave();
    x_ = x;
    y_ = y;
    if (!entered_) {
        entered_ = true;
        enter_pending_ = true;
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
    dropping_ = true;
    return true;
}

void DragController::data(std::vector<std::string> paths) {
    if (enter_pending_) {
        enter_pending_ = false;
        handler_(DragEvent{DragEvent::Kind::enter, std::move(paths), x_, y_});
    } else if (dropping_) {
        dropping_ = false;
        entered_ = false;
        handler_(DragEvent{DragEvent::Kind::drop, std::move(paths), x_, y_});
    }
}

void DragController::leave() {
    cancel_leave();
    leave_source_ = g_timeout_add(leave_delay_ms, fire_leave, this);
}

gboolean DragController::fire_leave(gpointer data) {
    auto& self = *static_cast<DragController*>(data);
    self.leave_source_ = 0;
    if (self.entered_ && !self.dropping_) {
        self.entered_ = false;
        self.enter_pending_ = false;
        self.handler_(DragEvent{DragEvent::Kind::leave, {}, 0, 0});
    }
    return G_SOURCE_REMOVE;
}

namespace {

constexpr const char* controller_key = "rollquill-drag-controller";

DragController& controller(gpointer data) { return *static_cast<DragController*>(data); }

// A drag whose source widget is ours started inside the page: WebKit handles it.
bool from_inside(GdkDragContext* context) { return gtk_drag_get_source_widget(context) != nullptr; }

double physical(GtkWidget* widget, gint v) { return static_cast<double>(v) * gtk_widget_get_scale_factor(widget); }

void ask_for_paths(GtkWidget* widget, GdkDragContext* context, guint time) {
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    if (from_inside(context)) return FALSE;
    if (controller(data).motion(physical(widget, x), physical(widget, y))) ask_for_paths(widget, context, time);
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    if (from_inside(context)) return FALSE;
    if (controller(data).drop(physical(widget, x), physical(widget, y))) ask_for_paths(widget, context, time);
    return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
    if (from_inside(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    gchar** uris = gtk_selection_data_get_uris(selection);
    std::vector<std::string> paths = paths_from_uris(uris);
    g_strfreev(uris);
    // Finish only the drop's request: the enter's comes from a motion.
    const bool was_drop = g_object_get_data(G_OBJECT(context), "rollquill-dropped") != nullptr;
    controller(data).data(std::move(paths));
    if (was_drop) gtk_drag_finish(context, TRUE, FALSE, time);
}

gboolean on_drop_marked(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    if (from_inside(context)) return FALSE;
    g_object_set_data(G_OBJECT(context), "rollquill-dropped", GINT_TO_POINTER(1));
    return on_drop(widget, context, x, y, time, data);
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    if (from_inside(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    controller(data).leave();
}

}  // namespace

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
    auto* state = new DragController(std::move(handler));
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop_marked), state);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
    g_object_set_data_full(G_OBJECT(view), controller_key, state,
                           [](gpointer data) { delete static_cast<DragController*>(data); });
    return state;
}

DragController* drag_controller_of(WebKitWebView* view) {
    return static_cast<DragController*>(g_object_get_data(G_OBJECT(view), controller_key));
}

}  // namespace shell::gtk
