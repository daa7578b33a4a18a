#pragma once
// The application's menu bar as GTK widgets.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "shell/menu.hpp"
#include "shell/result.hpp"

namespace shell::gtk {

struct Accelerator {
    guint key;
    GdkModifierType modifiers;
};

// Reads "CmdOrCtrl+O", "Ctrl+Shift+F5", ...; nothing when a part is unknown.
std::optional<Accelerator> parse_accelerator(const std::string& text);

// Builds the menu bar; the accelerators go into `accelerators`. Each chosen
// item calls `on_choice` with its id on the main thread. Returns the bar (a
// reference the caller owns), or "unknown accelerator \"<text>\"" when an
// accelerator cannot be read.
Result<GtkWidget*> build_menu_bar(const MenuBar& menus, GtkAccelGroup* accelerators,
                                  std::function<void(const std::string& id)> on_choice);

}  // namespace shell::gtk
