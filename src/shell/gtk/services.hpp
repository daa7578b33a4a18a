#pragma once
// The shell's services on this backend, by name.

#include <memory>
#include <string_view>

#include "shell/service.hpp"

namespace shell::gtk {

class GtkBackend;

// The service `name`, or nullptr when this backend has none of that name.
std::unique_ptr<Service> make_service(std::string_view name, GtkBackend& backend);

std::unique_ptr<Service> make_dialog_service(GtkBackend& backend);
std::unique_ptr<Service> make_opener_service();

}  // namespace shell::gtk
