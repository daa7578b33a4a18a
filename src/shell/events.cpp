/*
 * Keeps the page listeners in one list and delivers each emission by running a callback script in
 * the listener's web view. EventService turns plugin:event calls into EventHub calls: it checks
 * the event name first, then the target, handler or eventId for each command. It registers a
 * listener only while the backend still has the caller's window. emit reaches every listener of a
 * name; emit_to reaches those with no window target or a matching one. emit_drag_event maps a
 * window's drag steps onto four fixed event names sent through emit_to.
 */
#include "shell/events.hpp"

#include <algorithm>

#include "shell/app.hpp"
#include "shell/call_args.hpp"
#include "shell/protocol.hpp"
#include "shell/result.hpp"

namespace shell {

using nlohmann::json;

// Empty names fail, and the check is per byte, so any non-ASCII byte fails too. Example:
// "app:ready" passes, while "my event" fails on the space.
bool is_valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

// Optional chaining on both the global and the index means a page without the callbacks object or
// without this handler ignores the script instead of throwing. Example: handler 7 gives
// window.<global>?.[7]?.({...});.
std::string event_callback_script(std::int64_t handler, const json& message) {
    return "window." + std::string(callbacks_global) + "?.[" + std::to_string(handler) + "]?.(" + json_text(message) + ");";
}

// Ids start at 1 and only count up, so an unlisten with an old id matches nothing. Registering the
// same view, event and handler twice gives two listeners, and each emission is then delivered
// twice.
std::uint64_t EventHub::listen(std::string view, std::string event, std::optional<std::string> window_target,
                               std::int64_t handler) {
    const std::uint64_t id = next_id_++;
    listeners_.push_back(Listener{id, std::move(view), std::move(event), std::move(window_target), handler});
    return id;
}

// View, event and id must all match, so a page removes only its own listeners; an unknown id is
// silently ignored.
void EventHub::unlisten(std::string_view view, std::string_view event, std::uint64_t id) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.view == view && l.event == event && l.id == id; });
}

void EventHub::forget(std::string_view view) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.view == view; });
}

// The name is checked here because the backend's emit calls this directly, not only EventService,
// which has checked it already.
std::optional<std::string> EventHub::emit(std::string_view event, const json& payload) const {
    if (!is_valid_event_name(event)) return "invalid event name \"" + std::string(event) + "\"";
    // Delivery follows registration order.
    for (const Listener& listener : listeners_)
        if (listener.event == event) deliver(listener, payload);
    return std::nullopt;
}

// No name check here: EventService has already checked the name, and emit_drag_event passes fixed
// names.
void EventHub::emit_to(std::string_view window, std::string_view event, const json& payload) const {
    for (const Listener& listener : listeners_)
        if (listener.event == event && (!listener.window_target || *listener.window_target == window))
            deliver(listener, payload);
}

// The page receives {event, id, payload}, so a handler registered under several ids can tell which
// registration fired.
void EventHub::deliver(const Listener& listener, const json& payload) const {
    run_script_(listener.view, event_callback_script(listener.handler, {{"event", listener.event},
                                                                        {"id", listener.id},
                                                                        {"payload", payload}}));
}

namespace {

// The target's window label, nullopt for "Any" or none; a failure when the
// target is malformed (the caller words the refusal).
Result<std::optional<std::string>> read_target(const json& target) {
    using Window = std::optional<std::string>;
    // A missing target arrives as null through args.value, which means no window restriction.
    if (target.is_null()) return Window();
    if (!target.is_object() || !target.contains("kind") || !target["kind"].is_string()) return Failure{};
    const std::string kind = target["kind"];
    if (kind == "Any") return Window();
    // The three window-like kinds are handled alike and need a text label; any other kind, or a
    // missing label, is refused.
    if ((kind == "Window" || kind == "Webview" || kind == "WebviewWindow") && target.contains("label") &&
        target["label"].is_string())
        return Window(target["label"].get<std::string>());
    return Failure{};
}

}  // namespace

void EventService::invoke(App& app, std::string_view command, PageCall call, const ServiceScopes&) {
    const json& args = call.args;
    const Responder& responder = call.responder;
    const json* event = args.contains("event") ? &args["event"] : nullptr;
    if (!event || !event->is_string() || !is_valid_event_name(event->get<std::string>()))
        return void(responder.refuse(invalid_args(
            "event", command, "an event name of letters, digits, '-', '/', ':' and '_' is required")));
    const std::string name = *event;
    const std::string& view = call.webview_label;
    // One web view per window, under the window's label.
    const bool view_is_there = app.backend().has_window(view);
    if (command == "listen") {
        const auto window = read_target(args.value("target", json()));
        if (!window) return void(responder.refuse("invalid args `target` for command `listen`"));
        if (!args.contains("handler") || !args["handler"].is_number_integer())
            return void(responder.refuse(invalid_args("handler", command, "a callback id is required")));
        if (!view_is_there) return void(responder.refuse("the calling web view is gone"));
        // The reply is the new id as JSON text; for example, id 3 is sent as "3".
        responder.reply(json(hub_.listen(view, name, *window, args["handler"].get<std::int64_t>())).dump());
    } else if (command == "unlisten") {
        // is_number_unsigned rejects negative and fractional ids, which listen never hands out.
        if (!args.contains("eventId") || !args["eventId"].is_number_unsigned())
            return void(responder.refuse("invalid args `eventId` for command `unlisten`"));
        if (view_is_there) hub_.unlisten(view, name, args["eventId"].get<std::uint64_t>());
        responder.reply("null");
    } else if (command == "emit") {
        (void)hub_.emit(name, args.value("payload", json()));
        responder.reply("null");
    } else if (command == "emit_to") {
        const auto window = read_target(args.value("target", json()));
        if (!window) return void(responder.refuse("invalid args `target` for command `emit_to`"));
        // A target naming a window goes through emit_to; a null or "Any" target broadcasts through
        // emit.
        if (*window) hub_.emit_to(**window, name, args.value("payload", json()));
        else (void)hub_.emit(name, args.value("payload", json()));
        responder.reply("null");
    } else {
        responder.refuse(unknown_command("event", command));
    }
}

void emit_drag_event(const EventHub& hub, std::string_view window, const DragEvent& drag) {
    const json position = {{"x", drag.x}, {"y", drag.y}};
    switch (drag.kind) {
    case DragEvent::Kind::enter: return hub.emit_to(window, "drag-enter", {{"paths", drag.paths}, {"position", position}});
    case DragEvent::Kind::over: return hub.emit_to(window, "drag-over", {{"position", position}});
    case DragEvent::Kind::drop: return hub.emit_to(window, "drag-drop", {{"paths", drag.paths}, {"position", position}});
    // drag-over and drag-leave send no paths; only enter and drop carry them.
    case DragEvent::Kind::leave: return hub.emit_to(window, "drag-leave", nullptr);
    }
}

}  // namespace shell
