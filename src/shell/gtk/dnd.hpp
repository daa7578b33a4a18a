#pragma once
// Native file drag-and-drop over the web view, kept away from WebKit.

#include <functional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/events.hpp"

namespace shell::gtk {

using shell::DragEvent;

using DragHandler = std::function<void(const DragEvent&)>;

// The steps of one drag from outside the application, as GTK reports them,
// turned into enter, over, drop and leave. GTK sends a leave right before
// each drop, so a leave is held back briefly and dropped when a drop or
// another motion follows. There is no enter signal: the first motion is it.
// The drag may cross several widgets (sites) that count as one target; GTK
// tells the widget left only after the one entered has had its motion, so a
// leave from any site but the one of the last motion is not a leave.
class DragController {
public:
    explicit DragController(DragHandler handler) : handler_(std::move(handler)) {}
    ~DragController();
    DragController(const DragController&) = delete;
    DragController& operator=(const DragController&) = delete;

    // Returns true when the paths must be asked for (the drag's first motion).
    bool motion(double x, double y, const void* site = nullptr);
    // Returns true: the paths must be asked for to complete the drop.
    bool drop(double x, double y);
    // The paths asked for by motion() or drop() have arrived.
    void data(std::vector<std::string> paths);
    void leave(const void* site = nullptr);

    // How long a leave is held back.
    static constexpr guint leave_delay_ms = 50;

private:
    void cancel_leave();
    static gboolean fire_leave(gpointer self);

    DragHandler handler_;
    bool entered_ = false;
    bool enter_pending_ = false;  // the enter's paths have not arrived yet
    bool dropping_ = false;
    double x_ = 0, y_ = 0;
    const void* site_ = nullptr;  // where the last motion was
    guint leave_source_ = 0;
};

// Intercepts drags of files from outside the application over `view` and
// reports them to `handler`; drags that start inside the page pass through to
// WebKit. The controller lives as long as the view; the returned pointer is
// for tests.
DragController* attach_drag_controller(WebKitWebView* view, DragHandler handler);

// Makes the rest of `frame`, a widget around `view` such as its window, part
// of the view's drag target: moving from the view onto the menu bar is no
// leave, and a drop there is a drop. Positions stay relative to the view (y
// is negative above it). Does nothing without a controller on `view`.
void extend_drag_target(WebKitWebView* view, GtkWidget* frame);

// The controller attached to `view`, or nullptr.
DragController* drag_controller_of(WebKitWebView* view);

// The file paths among `uris` (file:// URIs, percent-decoded); other URIs are skipped.
std::vector<std::string> paths_from_uris(const char* const* uris);

}  // namespace shell::gtk
