#pragma once
// Reading a page call's arguments, and the refusal texts the services share.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"

namespace shell {

// "invalid args `key` for command `command`: why".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view why);

// "Command plugin:<service>|<command> is not available in this application":
// the service is there, but the command means nothing here.
std::string unavailable_command(std::string_view service, std::string_view command);

// "Command plugin:<service>|<command> not found".
std::string unknown_command(std::string_view service, std::string_view command);

// The argument `key` of `args`; otherwise the invalid-args text for `key`
// with "expected a string" or "expected a list of strings".
Result<std::string> text_arg(const nlohmann::json& args, std::string_view command, std::string_view key);
Result<std::vector<std::string>> texts_arg(const nlohmann::json& args, std::string_view command,
                                           std::string_view key);

// `value` as JSON text for a reply; bytes that are not UTF-8 (file names need
// not be) become U+FFFD instead of an exception.
std::string json_text(const nlohmann::json& value);

}  // namespace shell
