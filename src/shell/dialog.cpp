/*
 * Turns the page's dialog calls into native dialogs. The options object is validated into
 * FileDialogOptions, and the open, save and message-style commands pass the backend's show hooks a
 * callback that replies once the user answers. The responder is captured by value, so the reply
 * can be sent after invoke has returned.
 */
#include "shell/dialog.hpp"

#include "shell/call_args.hpp"

namespace shell {

using nlohmann::json;

namespace {

// A missing or non-string value yields the fallback instead of an error.
std::string text_or(const json& object, const char* key, std::string fallback = {}) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

}  // namespace

Result<FileDialogOptions> read_file_dialog_options(const json& options) {
    FileDialogOptions out;
    // Null options mean all defaults. Any other non-object is refused, and invoke wraps the text
    // as invalid args for "options".
    if (options.is_null()) return out;
    if (!options.is_object()) return Failure{"expected an object"};
    out.title = text_or(options, "title");
    out.default_path = text_or(options, "defaultPath");
    out.multiple = options.value("multiple", false);
    out.directory = options.value("directory", false);
    if (auto filters = options.find("filters"); filters != options.end() && !filters->is_null()) {
        if (!filters->is_array()) return Failure{"`filters` must be a list"};
        for (const json& filter : *filters) {
            // Only a list of extensions is required: a filter without "name" gets an empty name. A
            // bad filter fails the whole options.
            if (!filter.is_object() || !filter.contains("extensions") || !filter["extensions"].is_array())
                return Failure{"each filter needs a `name` and a list of `extensions`"};
            FileFilter spec{text_or(filter, "name"), {}};
            for (const json& extension : filter["extensions"]) {
                // A single non-string extension rejects every filter, not just this one.
                if (!extension.is_string()) return Failure{"extensions must be texts"};
                spec.extensions.push_back(extension.get<std::string>());
            }
            out.filters.push_back(std::move(spec));
        }
    }
    return out;
}

MessageKind message_kind_of(const json& args) {
    const std::string kind = text_or(args, "kind", "info");
    // Any kind other than "error" or "warning", including a missing one, gives an info dialog.
    return kind == "error" ? MessageKind::error : kind == "warning" ? MessageKind::warning : MessageKind::info;
}

void DialogService::invoke(App&, std::string_view command, PageCall call, const ServiceScopes&) {
    const json& args = call.args;
    // A copy is taken so that the dialog callbacks can hold their own responder.
    Responder responder = call.responder;
    if (command == "open" || command == "save") {
        const auto options = read_file_dialog_options(args.value("options", json()));
        if (!options) return void(responder.refuse(invalid_args("options", command, options.error())));
        if (command == "open") {
            show_open_dialog(call.window_label, *options, [responder, multiple = options->multiple](auto paths) {
                if (!paths) return void(responder.reply("null"));
                // A cancelled dialog sends null. With multiple set, the whole list is sent;
                // otherwise the first path is sent, or null when the list is empty.
                responder.reply(json_text(multiple ? json(*paths) : paths->empty() ? json() : json(paths->front())));
            });
        } else {
            show_save_dialog(call.window_label, *options, [responder](std::optional<std::string> path) {
                responder.reply(path ? json_text(*path) : "null");
            });
        }
        return;
    }
    if (command == "message" || command == "ask" || command == "confirm") {
        const auto message = text_arg(args, command, "message");
        if (!message) return void(responder.refuse(message.error()));
        // message shows OK, ask shows Yes/No and confirm shows OK/Cancel. Only ask and confirm
        // send the user's choice as true or false; message always sends null.
        const MessageButtons buttons = command == "message" ? MessageButtons::ok
                                       : command == "ask"   ? MessageButtons::yes_no
                                                            : MessageButtons::ok_cancel;
        const bool answers = command != "message";
        show_message_dialog(call.window_label, text_or(args, "title"), *message, message_kind_of(args), buttons,
                            [responder, answers](bool yes) { responder.reply(answers ? (yes ? "true" : "false") : "null"); });
        return;
    }
    responder.refuse(unavailable_command("dialog", command));
}

}  // namespace shell
