#pragma once
// Native file and message dialogs, shown without blocking the event loop.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace shell::gtk {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct FileDialogOptions {
    std::string title;
    std::string default_path;  // a folder, or a file to preselect
    std::vector<FileFilter> filters;
    bool multiple = false;
    bool directory = false;
};

// Chosen paths in the dialog's order, their stray bytes escaped for the page
// (support::escape_path_bytes); nothing when cancelled.
using FilesChosen = std::function<void(std::optional<std::vector<std::string>>)>;

void show_open_dialog(GtkWindow* parent, const FileDialogOptions& options, FilesChosen done);
void show_save_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done);

enum class MessageKind { info, warning, error };
enum class MessageButtons { ok, ok_cancel, yes_no };

// Shows a modal message box; `done` gets true for OK or Yes.
void show_message_dialog(GtkWindow* parent, const std::string& title, const std::string& message,
                         MessageKind kind, MessageButtons buttons, std::function<void(bool)> done);

// "*.vlproj" written so that it also matches "A.VLPROJ", as the user expects.
std::string case_blind_pattern(const std::string& extension);

}  // namespace shell::gtk
