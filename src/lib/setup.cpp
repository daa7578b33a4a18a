/*
 * Builds the native menu bar and the setup step that installs it, and routes menu clicks: open and
 * about become page events for the main window, and quit ends the event loop.
 */
#include "lib/setup.hpp"

#include "lib/context.hpp"
#include "vlproj/messages.hpp"

namespace rollquill {

shell::MenuBar application_menu() {
    const shell::MenuItem open{"open", "Open...", "CmdOrCtrl+O"};
    const shell::MenuItem about{"about", "About", std::nullopt};
    const shell::MenuItem quit{"quit", "Quit", "CmdOrCtrl+Q"};
    return shell::MenuBar{{
        shell::Submenu{"File", {open, shell::MenuSeparator{}, quit}},
        shell::Submenu{"Help", {about}},
    }};
}

std::optional<std::string> setup_application(shell::App& app) {
    auto loaded = vlproj::load_messages();
    if (auto* error = std::get_if<std::string>(&loaded)) return *error;
    // Reached only when the loader gave no error text, so the variant holds the catalogue, which
    // becomes shared state readable by type.
    app.manage(std::get<vlproj::Messages>(std::move(loaded)));
    // A menu failure returns before the handler is installed, so no clicks are routed.
    if (auto error = app.set_menu(application_menu())) return error;
    app.set_menu_handler(handle_menu_event);
    return std::nullopt;
}

void handle_menu_event(shell::App& app, const shell::MenuEvent& event) {
    // With no main window the event is dropped silently.
    if (event.id == "open" || event.id == "about") {
        // The outcome of the emission is of no consequence to the menu.
        if (auto main = find_main_window(app)) (void)main->emit(event.id == "open" ? "menu-open" : "menu-about", nullptr);
    } else if (event.id == "quit") {
        app.exit(0);
    }
}

std::optional<shell::WebviewWindow> find_main_window(shell::App& app) { return app.get_webview_window(main_window_label); }

}  // namespace rollquill
