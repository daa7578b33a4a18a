/*
 * Handles the opener plug-in's page commands. It reads and checks their arguments, applies the
 * global URL scope to open_url, and answers through the call's Responder. The system work goes to
 * the two virtual operations a backend supplies. open_url answers synchronously;
 * reveal_item_in_dir answers later, from the backend's callback.
 */
#include "shell/opener.hpp"

#include "shell/call_args.hpp"

namespace shell {

void OpenerService::invoke(App&, std::string_view command, PageCall call,
                           const ServiceScopes& scopes) {
    const nlohmann::json& args = call.args;
    if (command == "open_url") {
        // A missing or non-text "url" is refused with text_arg's message.
        const auto url = text_arg(args, command, "url");
        if (!url) {
            call.responder.refuse(url.error());
            return;
        }
        std::optional<std::string> program;
        // Absent or null "with" means no program, and any other non-string is refused; the program
        // only feeds the scope check, while opening always uses the default handler.
        if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
            if (!with->is_string()) {
                call.responder.refuse(invalid_args("with", command, "expected a string"));
                return;
            }
            program = with->get<std::string>();
        }
        // The scope check runs before anything is opened.
        if (auto refused = check_open_url(scopes.global, *url, program)) {
            call.responder.refuse(*refused);
            return;
        }
        if (auto error = open_url_with_default(*url)) call.responder.refuse(*error);
        else call.responder.reply("null");
        return;
    }
    if (command == "reveal_item_in_dir") {
        // {path} is the one-path form; a list of paths wins.
        const auto many = args.find("paths");
        const auto one = args.find("path");
        // The one-path form is used only when "paths" is missing or not an array and "path" is a
        // string: {"path":"/a","paths":["/b"]} reveals /b, {"path":"/a","paths":"x"} reveals /a,
        // and {} fails in texts_arg.
        const bool single = (many == args.end() || !many->is_array()) && one != args.end() && one->is_string();
        auto paths = single ? Result(std::vector{one->get<std::string>()}) : texts_arg(args, command, "paths");
        if (!paths) {
            call.responder.refuse(paths.error());
            return;
        }
        // An empty list is refused here, because reveal_items requires at least one path.
        if (paths->empty()) {
            call.responder.refuse("no path to reveal");
            return;
        }
        // The captured responder copy shares the call's state, so answering from the later
        // callback still reaches the page.
        reveal_items(*paths, [responder = call.responder](std::optional<std::string> error) {
            if (error) responder.refuse(*error);
            else responder.reply("null");
        });
        return;
    }
    // Any other command name is refused as unknown for "opener".
    call.responder.refuse(unknown_command("opener", command));
}

}  // namespace shell
