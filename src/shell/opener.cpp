#include "shell/opener.hpp"

namespace shell {

namespace {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(why);
}

}  // namespace

void OpenerService::invoke(App&, std::string_view command, PageCall call,
                           const ServiceScopes& scopes) {
    const nlohmann::json& args = call.args;
    if (command == "open_url") {
        const auto url = args.find("url");
        if (url == args.end() || !url->is_string()) {
            call.responder.refuse(invalid_args("url", command, "expected a string"));
            return;
        }
        std::optional<std::string> program;
        if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
            if (!with->is_string()) {
                call.responder.refuse(invalid_args("with", command, "expected a string"));
                return;
            }
            program = with->get<std::string>();
        }
        const std::string& text = url->get_ref<const std::string&>();
        if (auto refused = check_open_url(scopes.global, text, program)) {
            call.responder.refuse(*refused);
            return;
        }
        if (auto error = open_url_with_default(text)) call.responder.refuse(*error);
        else call.responder.reply("null");
        return;
    }
    if (command == "reveal_item_in_dir") {
        std::vector<std::string> paths;
        const auto many = args.find("paths");
        const auto one = args.find("path");
        if (many != args.end() && many->is_array()) {
            for (const auto& path : *many) {
                if (!path.is_string()) {
                    call.responder.refuse(invalid_args("paths", command, "expected a list of strings"));
                    return;
                }
                paths.push_back(path.get<std::string>());
            }
        } else if (one != args.end() && one->is_string()) {
            paths.push_back(one->get<std::string>());
        } else {
            call.responder.refuse(invalid_args("paths", command, "expected a list of strings"));
            return;
        }
        reveal_items(paths, [responder = call.responder](std::optional<std::string> error) {
            if (error) responder.refuse(*error);
            else responder.reply("null");
        });
        return;
    }
    call.responder.refuse("Command plugin:opener|" + std::string(command) + " not found");
}

}  // namespace shell
