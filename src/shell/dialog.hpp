#pragma once
// The dialog plug-in's page-facing part: reading the dialog options, the kind
// and buttons of a message box, and the shape of each reply. A backend derives
// from it and shows the dialogs.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.hpp"
#include "shell/service.hpp"

namespace shell {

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

// Reads {filters, multiple, directory, title, defaultPath}; null gives the
// defaults. Otherwise the reason the options are malformed.
Result<FileDialogOptions> read_file_dialog_options(const nlohmann::json& options);

enum class MessageKind { info, warning, error };
enum class MessageButtons { ok, ok_cancel, yes_no };

// The "kind" argument: "error", "warning", anything else info.
MessageKind message_kind_of(const nlohmann::json& args);

// Chosen paths in the dialog's order; nothing when cancelled.
using FilesChosen = std::function<void(std::optional<std::vector<std::string>>)>;

// open {options}: the chosen path (a list with `multiple`) or null.
// save {options}: the chosen path or null.
// message / ask / confirm {message, title?, kind?}: null, or whether the user
// said Yes (ask) or OK (confirm).
class DialogService : public Service {
public:
    void invoke(App& app, std::string_view command, PageCall call, const ServiceScopes& scopes) override;

protected:
    // Each shows its dialog over the window `window_label` without blocking,
    // and calls `done` once on the event-loop thread.
    virtual void show_open_dialog(const std::string& window_label, const FileDialogOptions& options,
                                  FilesChosen done) = 0;
    virtual void show_save_dialog(const std::string& window_label, const FileDialogOptions& options,
                                  std::function<void(std::optional<std::string>)> done) = 0;
    // `done` gets true for OK or Yes.
    virtual void show_message_dialog(const std::string& window_label, const std::string& title,
                                     const std::string& message, MessageKind kind, MessageButtons buttons,
                                     std::function<void(bool)> done) = 0;
};

}  // namespace shell
