#pragma once
// The shell's services on this backend, by name.

#include <memory>
#include <string>
#include <string_view>

#include "shell/service.hpp"

namespace shell::gtk {

class GtkBackend;

// The service `name`, or nullptr when this backend has none of that name.
std::unique_ptr<Service> make_service(std::string_view name, GtkBackend& backend);

// The refusal for a command that a service has no meaning for here.
std::string unavailable_command(std::string_view service, std::string_view command);

// "invalid args `key` for command `command`: why".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view why);

std::unique_ptr<Service> make_dialog_service(GtkBackend& backend);
std::unique_ptr<Service> make_opener_service();
std::unique_ptr<Service> make_app_service();
std::unique_ptr<Service> make_path_service();
std::unique_ptr<Service> make_window_service(GtkBackend& backend);
std::unique_ptr<Service> make_webview_service(GtkBackend& backend);

}  // namespace shell::gtk
