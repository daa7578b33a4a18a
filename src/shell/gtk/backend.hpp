/*
 * Declares the GTK backend: the Backend overrides that the shell calls, plus lookups by window
 * label that the GTK services use to reach windows and web views. The backend owns the web
 * context, the label-keyed windows, the last menu bar, the event hub and the main loop.
 */
#pragma once
// The GTK 3 + WebKitGTK 4.1 backend of the shell.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/access.hpp"
#include "shell/backend.hpp"
#include "shell/events.hpp"
#include "shell/protocol.hpp"

namespace shell::gtk {

// Pages are served as rollquill://localhost/<path>.
inline constexpr const char* page_scheme = "rollquill";
// Combined with page_scheme to form the base address set in the constructor.
inline constexpr const char* page_host = "localhost";

class GtkBackend final : public Backend {
public:
    GtkBackend();
    ~GtkBackend() override;

    std::optional<std::string> initialize(App& app) override;
    std::unique_ptr<Service> create_service(std::string_view name, App& app) override;
    std::optional<std::string> create_window(App& app, const WindowConfig& window) override;
    bool has_window(std::string_view label) const override;
    std::optional<std::string> emit(std::string_view event, const nlohmann::json& payload) override;
    std::optional<std::string> set_menu(const MenuBar& menu) override;
    void request_exit(int code) override;
    int run_event_loop(App& app) override;

    // The window and its web view by label; nullptr when there is none.
    GtkWindow* window(std::string_view label) const;
    WebKitWebView* web_view(std::string_view label) const;
    std::vector<std::string> window_labels() const;
    EventHub& events() { return events_; }
    const PageAddresses& addresses() const { return addresses_; }

private:
    // Held through unique_ptr in the map, so a Window& passed to attach_menu stays valid as other
    // windows are added or removed.
    struct Window {
        std::string label;
        GtkWindow* window = nullptr;
        GtkBox* box = nullptr;
        WebKitWebView* view = nullptr;
        GtkWidget* menu_bar = nullptr;
        GtkAccelGroup* accelerators = nullptr;
    };

    std::optional<std::string> attach_menu(Window& window);
    void window_destroyed(const std::string& label);
    void quit(int code);

    App* app_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
    PageAddresses addresses_;
    // std::less<> makes lookups by string_view work without building a std::string.
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
    // Kept so that set_menu can attach it to each open window.
    std::optional<MenuBar> menu_;
    // Its script runner captures this, so it resolves views through windows_.
    EventHub events_;
    GMainLoop* loop_ = nullptr;
    bool shutting_down_ = false;
    std::atomic<bool> exit_requested_{false};
    std::atomic<int> exit_code_{0};
};

}  // namespace shell::gtk
