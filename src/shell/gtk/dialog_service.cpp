// plugin:dialog: file dialogs and message boxes for the page.

#include "shell/app.hpp"
#include "shell/gtk/backend.hpp"
#include "shell/gtk/dialogs.hpp"
#include "shell/gtk/services.hpp"
#include "support/utf8.hpp"

namespace shell::gtk {
namespace {

using nlohmann::json;

std::string text_or(const json& object, const char* key, std::string fallback = {}) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

// Reads {filters, multiple, directory, title, defaultPath}; false when malformed.
bool read_options(const json& options, FileDialogOptions& out, std::string& error) {
    if (options.is_null()) return true;
    if (!options.is_object()) return error = "expected an object", false;
    out.title = text_or(options, "title");
    out.default_path = support::unescape_path_bytes(text_or(options, "defaultPath"));
    out.multiple = options.value("multiple", false);
    out.directory = options.value("directory", false);
    if (auto filters = options.find("filters"); filters != options.end() && !filters->is_null()) {
        if (!filters->is_array()) return error = "`filters` must be a list", false;
        for (const json& filter : *filters) {
            if (!filter.is_object() || !filter.contains("extensions") || !filter["extensions"].is_array())
                return error = "each filter needs a `name` and a list of `extensions`", false;
            FileFilter spec{text_or(filter, "name"), {}};
            for (const json& extension : filter["extensions"]) {
                if (!extension.is_string()) return error = "extensions must be texts", false;
                spec.extensions.push_back(extension.get<std::string>());
            }
            out.filters.push_back(std::move(spec));
        }
    }
    return true;
}

MessageKind kind_of(const json& args) {
    const std::string kind = text_or(args, "kind", "info");
    return kind == "error" ? MessageKind::error : kind == "warning" ? MessageKind::warning : MessageKind::info;
}

class DialogService final : public Service {
public:
    explicit DialogService(GtkBackend& backend) : backend_(backend) {}

    void invoke(App&, std::string_view command, PageCall call, const ServiceScopes&) override {
        const json& args = call.args;
        Responder responder = call.responder;
        GtkWindow* parent = backend_.window(call.window_label);
        if (command == "open" || command == "save") {
            FileDialogOptions options;
            std::string error;
            if (!read_options(args.value("options", json()), options, error))
                return void(responder.refuse(invalid_args("options", command, error)));
            if (command == "open") {
                show_open_dialog(parent, options, [responder, multiple = options.multiple](auto paths) {
                    if (!paths) return void(responder.reply("null"));
                    const json reply = multiple ? json(*paths) : paths->empty() ? json() : json(paths->front());
                    responder.reply(reply.dump(-1, ' ', false, json::error_handler_t::replace));
                });
            } else {
                show_save_dialog(parent, options, [responder](std::optional<std::string> path) {
                    responder.reply(path ? json(*path).dump(-1, ' ', false, json::error_handler_t::replace)
                                         : "null");
                });
            }
            return;
        }
        if (command == "message" || command == "ask" || command == "confirm") {
            if (!args.contains("message") || !args["message"].is_string())
                return void(responder.refuse(invalid_args("message", command, "expected a string")));
            const MessageButtons buttons = command == "message" ? MessageButtons::ok
                                           : command == "ask"   ? MessageButtons::yes_no
                                                                : MessageButtons::ok_cancel;
            const bool answers = command != "message";
            show_message_dialog(parent, text_or(args, "title"), args["message"].get<std::string>(), kind_of(args),
                                buttons, [responder, answers](bool yes) {
                                    responder.reply(answers ? (yes ? "true" : "false") : "null");
                                });
            return;
        }
        responder.refuse(unavailable_command("dialog", command));
    }

private:
    GtkBackend& backend_;
};

}  // namespace

std::unique_ptr<Service> make_dialog_service(GtkBackend& backend) {
    return std::make_unique<DialogService>(backend);
}

}  // namespace shell::gtk
