#pragma once
// Native file and message dialogs, shown without blocking the event loop.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "shell/dialog.hpp"

namespace shell::gtk {

// The chosen paths come back with their stray bytes escaped for the page
// (support::escape_path_bytes).
void show_open_dialog(GtkWindow* parent, const FileDialogOptions& options, FilesChosen done);
void show_save_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done);

// Shows a modal message box; `done` gets true for OK or Yes.
void show_message_dialog(GtkWindow* parent, const std::string& title, const std::string& message,
                         MessageKind kind, MessageButtons buttons, std::function<void(bool)> done);

// "*.vlproj" written so that it also matches "A.VLPROJ", as the user expects.
std::string case_blind_pattern(const std::string& extension);

}  // namespace shell::gtk
