/*
 * Keeps the event listeners registered by pages and runs the event plugin's commands.
 * EventService::invoke checks the event name and the arguments. listen and unlisten then change
 * the hub's list, while emit and emit_to walk it and call deliver for each matching listener.
 * deliver serializes a message and evaluates a script in the listener's view that calls the page
 * callback by its handler id. Listener ids count up from one in each hub, and forget drops every
 * listener of a view.
 */
#include "shell/gtk/events.hpp"

#include <algorithm>

#include "shell/gtk/backend.hpp"
#include "shell/gtk/bridge.hpp"

namespace shell::gtk {

using nlohmann::json;

std::uint64_t EventHub::listen(WebKitWebView* view, std::string event,
                               std::optional<std::string> window_target, std::int64_t handler) {
    // Ids are never reused within a hub, and 0 is never given.
    const std::uint64_t id = next_id_++;
    listeners_.push_back(Listener{id, view, std::move(event), std::move(window_target), handler});
    return id;
}

void EventHub::unlisten(WebKitWebView* view, std::string_view event, std::uint64_t id) {
    // View, event and id must all match; an unknown id changes nothing.
    std::erase_if(listeners_, [&](const Listener& l) { return l.view == view && l.event == event && l.id == id; });
}

void EventHub::forget(WebKitWebView* view) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.view == view; });
}

void EventHub::emit(std::string_view event, const json& payload) const {
    // Listeners are called in registration order, whatever their window target.
    for (const Listener& listener : listeners_)
        if (listener.event == event) deliver(listener, payload);
}

void EventHub::emit_to(std::string_view window, std::string_view event, const json& payload) const {
    // A listener without a target hears every emit_to; one with a target hears only its own
    // window.
    for (const Listener& listener : listeners_)
        if (listener.event == event && (!listener.window_target || *listener.window_target == window))
            deliver(listener, payload);
}

void EventHub::deliver(const Listener& listener, const json& payload) const {
    // Example: {"event":"save","id":3,"payload":{...}}.
    const json message = {{"event", listener.event}, {"id", listener.id}, {"payload", payload}};
    // Paths need not be UTF-8; such bytes become U+FFFD rather than an exception.
    const std::string argument = message.dump(-1, ' ', false, json::error_handler_t::replace);
    // Example: handler 7 calls the callback at index 7 of the global table, and optional chaining
    // makes a missing table or entry do nothing.
    evaluate_script(listener.view, "window." + std::string(callbacks_global) + "?.[" + std::to_string(listener.handler) +
                                       "]?.(" + argument + ");");
}

bool is_valid_event_name(std::string_view name) {
    // Empty names are rejected; "file-drop:v2/x" passes, while "a b" fails.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

namespace {

// The target's window label, nullopt for "Any"; false when the target is malformed.
bool read_target(const json& target, std::optional<std::string>& window) {
    // A missing target reaches here as null and means any window.
    if (target.is_null()) return true;
    if (!target.is_object() || !target.contains("kind") || !target["kind"].is_string()) return false;
    const std::string kind = target["kind"];
    if (kind == "Any") return true;
    // The three kinds are treated alike, and each needs a string label.
    if ((kind == "Window" || kind == "Webview" || kind == "WebviewWindow") && target.contains("label") &&
        target["label"].is_string()) {
        window = target["label"].get<std::string>();
        return true;
    }
    return false;
}

}  // namespace

void EventService::invoke(App&, std::string_view command, PageCall call, const ServiceScopes&) {
    const json& args = call.args;
    const Responder& responder = call.responder;
    // contains() is checked first, so operator[] is never used on a missing key.
    const json* event = args.contains("event") ? &args["event"] : nullptr;
    if (!event || !event->is_string() || !is_valid_event_name(event->get<std::string>())) {
        responder.refuse("invalid args `event` for command `" + std::string(command) +
                         "`: an event name of letters, digits, '-', '/', ':' and '_' is required");
        return;
    }
    const std::string name = *event;
    WebKitWebView* view = backend_.web_view(call.webview_label);
    if (command == "listen") {
        std::optional<std::string> window;
        if (!read_target(args.value("target", json()), window))
            return void(responder.refuse("invalid args `target` for command `listen`"));
        if (!args.contains("handler") || !args["handler"].is_number_integer())
            return void(responder.refuse("invalid args `handler` for command `listen`: a callback id is required"));
        // The arguments are checked before the view, so bad arguments are refused even from a view
        // that is gone.
        if (!view) return void(responder.refuse("the calling web view is gone"));
        responder.reply(json(backend_.events().listen(view, name, window, args["handler"].get<std::int64_t>())).dump());
    } else if (command == "unlisten") {
        if (!args.contains("eventId") || !args["eventId"].is_number_unsigned())
            return void(responder.refuse("invalid args `eventId` for command `unlisten`"));
        // Unlisten from a view that is gone still replies null.
        if (view) backend_.events().unlisten(view, name, args["eventId"].get<std::uint64_t>());
        responder.reply("null");
    } else if (command == "emit") {
        // emit ignores any target.
        backend_.events().emit(name, args.value("payload", json()));
        responder.reply("null");
    } else if (command == "emit_to") {
        std::optional<std::string> window;
        if (!read_target(args.value("target", json()), window))
            return void(responder.refuse("invalid args `target` for command `emit_to`"));
        // A target of "Any" has no window, so it falls back to emit to everyone.
        if (window) backend_.events().emit_to(*window, name, args.value("payload", json()));
        else backend_.events().emit(name, args.value("payload", json()));
        responder.reply("null");
    } else {
        responder.refuse("Command plugin:event|" + std::string(command) + " not found");
    }
}

}  // namespace shell::gtk
