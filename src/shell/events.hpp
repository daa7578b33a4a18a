#pragma once
// Page events: the listeners pages have registered, delivery to them through
// their callback script, plugin:event, and the drag events of a window.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/service.hpp"

namespace shell {

// Event names are letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

// The script that hands `message` to the page's callback `handler`; it does
// nothing when the page has no such callback.
std::string event_callback_script(std::int64_t handler, const nlohmann::json& message);

// Main thread only. A listener belongs to a web view, named by its label.
class EventHub {
public:
    // The backend's hook: runs `script` in the page of web view `view`.
    using ScriptRunner = std::function<void(const std::string& view, const std::string& script)>;
    explicit EventHub(ScriptRunner run_script) : run_script_(std::move(run_script)) {}

    // Registers page callback `handler` of `view` for `event`; a listener
    // with a window target hears emissions for that window and those to all.
    // Returns the event id.
    std::uint64_t listen(std::string view, std::string event, std::optional<std::string> window_target,
                         std::int64_t handler);
    void unlisten(std::string_view view, std::string_view event, std::uint64_t id);
    // Drops every listener of `view` (its page has gone).
    void forget(std::string_view view);

    // To every listener of `event`; "invalid event name \"<event>\"" when
    // the name is not one.
    std::optional<std::string> emit(std::string_view event, const nlohmann::json& payload) const;
    // To the listeners of `event` that listen to everything or to `window`.
    void emit_to(std::string_view window, std::string_view event, const nlohmann::json& payload) const;

private:
    struct Listener {
        std::uint64_t id;
        std::string view;
        std::string event;
        std::optional<std::string> window_target;
        std::int64_t handler;
    };
    void deliver(const Listener& listener, const nlohmann::json& payload) const;

    ScriptRunner run_script_;
    std::vector<Listener> listeners_;
    std::uint64_t next_id_ = 1;
};

// plugin:event|listen, unlisten, emit, emit_to. A listener is the calling web
// view's, and only while the backend has its window.
class EventService final : public Service {
public:
    explicit EventService(EventHub& hub) : hub_(hub) {}
    void invoke(App& app, std::string_view command, PageCall call, const ServiceScopes& scopes) override;

private:
    EventHub& hub_;
};

// One step of a drag of files from outside the application over a web view.
struct DragEvent {
    enum class Kind { enter, over, drop, leave };
    Kind kind;
    std::vector<std::string> paths;  // enter and drop
    double x = 0, y = 0;             // physical pixels, relative to the view
};

// Tells the page of `window` about `drag`: "drag-enter" and "drag-drop" with
// {paths, position}, "drag-over" with {position}, "drag-leave" with null.
void emit_drag_event(const EventHub& hub, std::string_view window, const DragEvent& drag);

}  // namespace shell
