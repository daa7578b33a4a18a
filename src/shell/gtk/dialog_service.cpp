// plugin:dialog on this desktop: the GTK file choosers and message boxes.

#include "shell/dialog.hpp"

#include "shell/gtk/backend.hpp"
#include "shell/gtk/dialogs.hpp"
#include "shell/gtk/services.hpp"
#include "support/utf8.hpp"

namespace shell::gtk {
namespace {

// The page's default path carries stray bytes escaped.
FileDialogOptions native(FileDialogOptions options) {
    // Turns the page's escaped form back into the path bytes GTK works with; options is a copy, so
    // the caller's options stay unchanged.
    options.default_path = support::unescape_path_bytes(options.default_path);
    return options;
}

// Each method looks up the native window by its label and passes the options and `done` on to the
// free functions of the same name, which call `done` later.
class GtkDialogs final : public DialogService {
public:
    explicit GtkDialogs(GtkBackend& backend) : backend_(backend) {}

protected:
    void show_open_dialog(const std::string& window_label, const FileDialogOptions& options,
                          FilesChosen done) override {
        gtk::show_open_dialog(backend_.window(window_label), native(options), std::move(done));
    }
    void show_save_dialog(const std::string& window_label, const FileDialogOptions& options,
                          std::function<void(std::optional<std::string>)> done) override {
        gtk::show_save_dialog(backend_.window(window_label), native(options), std::move(done));
    }
    void show_message_dialog(const std::string& window_label, const std::string& title, const std::string& message,
                             MessageKind kind, MessageButtons buttons, std::function<void(bool)> done) override {
        gtk::show_message_dialog(backend_.window(window_label), title, message, kind, buttons, std::move(done));
    }

private:
    // Held by reference: the backend must outlive this service.
    GtkBackend& backend_;
};

}  // namespace

// The service holds only a reference to `backend`.
std::unique_ptr<Service> make_dialog_service(GtkBackend& backend) { return std::make_unique<GtkDialogs>(backend); }

}  // namespace shell::gtk
