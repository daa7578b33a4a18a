#pragma once
// Page events: the listeners pages have registered, and delivery to them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "shell/service.hpp"

namespace shell::gtk {

// Main thread only.
class EventHub {
public:
    // Registers page callback `handler` of `view` for `event`; a listener
    // with a window target hears emissions for that window and those to all.
    // Returns the event id.
    std::uint64_t listen(WebKitWebView* view, std::string event,
                         std::optional<std::string> window_target, std::int64_t handler);
    void unlisten(WebKitWebView* view, std::string_view event, std::uint64_t id);
    // Drops every listener of `view` (its page has gone).
    void forget(WebKitWebView* view);

    // To every listener of `event`.
    void emit(std::string_view event, const nlohmann::json& payload) const;
    // To the listeners of `event` that listen to everything or to `window`.
    void emit_to(std::string_view window, std::string_view event, const nlohmann::json& payload) const;

private:
    struct Listener {
        std::uint64_t id;
        WebKitWebView* view;
        std::string event;
        std::optional<std::string> window_target;
        std::int64_t handler;
    };
    void deliver(const Listener& listener, const nlohmann::json& payload) const;

    std::vector<Listener> listeners_;
    std::uint64_t next_id_ = 1;
};

// Event names are letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

class GtkBackend;

// plugin:event|listen, unlisten, emit, emit_to.
class EventService final : public Service {
public:
    explicit EventService(GtkBackend& backend) : backend_(backend) {}
    void invoke(App& app, std::string_view command, PageCall call, const ServiceScopes& scopes) override;

private:
    GtkBackend& backend_;
};

}  // namespace shell::gtk
