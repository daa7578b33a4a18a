#pragma once
// The setup step run once the event loop is ready, and the native menu.

#include <optional>
#include <string>

#include "shell/app.hpp"

namespace rollquill {

// Loads the message catalogue into the shared state, installs the menu bar
// (File: "Open...", a separator, "Quit"; Help: "About") and the menu handler.
// Returns the catalogue loader's "CRITICAL ERROR: ..." text, or the menu's
// error, unchanged; nullopt on success.
std::optional<std::string> setup_application(shell::App& app);

// "open" and "about" emit "menu-open" and "menu-about" with a null payload
// while the window "main" exists; "quit" ends the application with 0; any
// other id does nothing. Ids are compared exactly.
void handle_menu_event(shell::App& app, const shell::MenuEvent& event);

// The window labelled "main", or nullopt when there is none.
std::optional<shell::WebviewWindow> find_main_window(shell::App& app);

// The application's menu bar, in its order.
shell::MenuBar application_menu();

}  // namespace rollquill
