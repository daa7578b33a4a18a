/*
 * Builds the refusal texts that the services share, and reads typed arguments out of a page call's
 * JSON object. Each reader returns either the value or a Failure that carries the invalid-args
 * text. json_text turns reply values into JSON text.
 */
#include "shell/call_args.hpp"

namespace shell {

using nlohmann::json;

std::string invalid_args(std::string_view key, std::string_view command, std::string_view why) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(why);
}

std::string unavailable_command(std::string_view service, std::string_view command) {
    return "Command plugin:" + std::string(service) + "|" + std::string(command) +
           " is not available in this application";
}

std::string unknown_command(std::string_view service, std::string_view command) {
    return "Command plugin:" + std::string(service) + "|" + std::string(command) + " not found";
}

Result<std::string> text_arg(const json& args, std::string_view command, std::string_view key) {
    const auto found = args.find(key);
    if (found == args.end() || !found->is_string())
        return Failure{invalid_args(key, command, "expected a string")};
    return found->get<std::string>();
}

Result<std::vector<std::string>> texts_arg(const json& args, std::string_view command, std::string_view key) {
    const auto found = args.find(key);
    std::vector<std::string> texts;
    // Only the string elements are collected here; the size check below then rejects the whole
    // list if any element was dropped. For example, ["a", 1] collects one text against two items
    // and fails, while an empty list succeeds with no texts.
    if (found != args.end() && found->is_array())
        for (const json& item : *found)
            if (item.is_string()) texts.push_back(item.get<std::string>());
    if (found == args.end() || !found->is_array() || texts.size() != found->size())
        return Failure{invalid_args(key, command, "expected a list of strings")};
    return texts;
}

std::string json_text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace shell
