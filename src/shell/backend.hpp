#pragma once
// The small platform hooks the shell core forwards to. One implementation per
// platform (GTK + WebKitGTK here); tests drive a fake one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/context.hpp"
#include "shell/menu.hpp"
#include "shell/service.hpp"

namespace shell {

class App;

// Every hook runs on the event-loop thread unless it says otherwise.
class Backend {
public:
    virtual ~Backend() = default;

    // Sets up the event loop and the web-view runtime; the error text, or
    // nullopt on success.
    virtual std::optional<std::string> initialize(App& app) = 0;

    // The service called `name` (a core service or an added plug-in), or
    // nullptr when this backend has none; calls to it then end with
    // "plugin <name> not found".
    virtual std::unique_ptr<Service> create_service(std::string_view name, App& app) = 0;

    // Creates and shows the window of `window` with the page it names.
    virtual std::optional<std::string> create_window(App& app, const WindowConfig& window) = 0;
    virtual bool has_window(std::string_view label) const = 0;

    // Sends the page event to every listener; the error text on failure.
    virtual std::optional<std::string> emit(std::string_view event,
                                            const nlohmann::json& payload) = 0;

    // Installs the application's menu bar (on every window).
    virtual std::optional<std::string> set_menu(const MenuBar& menu) = 0;

    // Asks the event loop to end with `code`; callable from any thread.
    virtual void request_exit(int code) = 0;

    // Runs the event loop until an exit request, calling App::on_ready once
    // when the loop is ready and ending with 101 when that fails. Returns the
    // exit code.
    virtual int run_event_loop(App& app) = 0;
};

// The backend of the platform this program is built for.
std::unique_ptr<Backend> make_platform_backend();

}  // namespace shell
