/*
 * Builds GTK native file choosers and message boxes and runs them without blocking. Each show_*
 * call creates the dialog, connects a "response" handler that owns the caller's callback, and
 * shows it, so the result arrives later through that callback. new_chooser sets the title, the
 * filters and the starting location, and run_chooser hands over the chooser on accept or nullptr
 * otherwise, then drops the chooser's reference. A filter matches an extension without regard to
 * letter case, both by shell-style pattern and by a custom test on the real file name. Chosen
 * paths are escaped with escape_path_bytes before they reach the caller.
 */
#include "shell/gtk/dialogs.hpp"

#include <string_view>

#include "support/utf8.hpp"

namespace shell::gtk {

// Example: "Md" gives "*.[mM][dD]", "a?" gives "*.[aA][?]", and "tar.gz" gives
// "*.[tT][aA][rR].[gG][zZ]", because digits and dots pass through unchanged.
std::string case_blind_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += g_ascii_tolower(c);
            pattern += g_ascii_toupper(c);
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

namespace {

// True when the file's own name ends in "." and the extension, letter case aside.
gboolean name_has_extension(const GtkFileFilterInfo* info, gpointer extension) {
    // Without a local file name there is nothing to compare, so the file is not matched.
    if (!info->filename) return FALSE;
    const std::string_view name = info->filename;
    const std::string suffix = std::string(".") + static_cast<const char*>(extension);
    // The length must be strictly greater, so a name that is only the suffix, such as ".md", does
    // not match. Example: "NOTES.MD" against ".md" compares its tail ".MD" and matches. data() is
    // null-terminated here only because the substring runs to the end of a C string.
    return name.size() > suffix.size() &&
           g_ascii_strcasecmp(name.substr(name.size() - suffix.size()).data(), suffix.c_str()) == 0;
}

GtkFileChooserNative* new_chooser(GtkWindow* parent, const FileDialogOptions& options,
                                  GtkFileChooserAction action, const char* accept) {
    // An empty title passes nullptr rather than an empty string.
    const char* title = options.title.empty() ? nullptr : options.title.c_str();
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title, parent, action, accept, "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    for (const FileFilter& spec : options.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, spec.name.c_str());
        for (const std::string& extension : spec.extensions) {
            // "*" goes in unchanged. Every other extension gets both the pattern and the custom
            // test, and a file is shown when any rule of the filter matches.
            gtk_file_filter_add_pattern(filter, extension == "*" ? "*" : case_blind_pattern(extension).c_str());
            // The pattern is matched against the name GTK shows, which for a
            // name that is not UTF-8 ends in " (invalid encoding)": such a
            // file is also matched by its own name. A portal dialog drops
            // this rule and keeps the pattern.
            if (extension != "*")
                gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_FILENAME, name_has_extension,
                                           g_strdup(extension.c_str()), g_free);
        }
        // The chooser takes ownership of the filter.
        gtk_file_chooser_add_filter(files, filter);
    }
    // An existing directory becomes the current folder. For a save, a file path is split, for
    // example "/home/u/out.txt" into "/home/u", used only if it exists, and the proposed name
    // "out.txt". For an open, the path is selected as a file.
    if (!options.default_path.empty()) {
        if (g_file_test(options.default_path.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(files, options.default_path.c_str());
        } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gchar* folder = g_path_get_dirname(options.default_path.c_str());
            gchar* name = g_path_get_basename(options.default_path.c_str());
            if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(files, folder);
            gtk_file_chooser_set_current_name(files, name);
            g_free(folder);
            g_free(name);
        } else {
            gtk_file_chooser_set_filename(files, options.default_path.c_str());
        }
    }
    return chooser;
}

// Data keeps the callback on the heap. Its destroy notify deletes it once the handler is released
// along with the chooser.
template <typename Done>
void run_chooser(GtkFileChooserNative* chooser, Done done) {
    struct Data {
        Done done;
    };
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
            auto& self = *static_cast<Data*>(data);
            // `done` runs before the unref, since dropping the chooser's reference can free Data
            // together with the handler. Any response but accept, such as cancel or closing, gives
            // nullptr.
            self.done(response == GTK_RESPONSE_ACCEPT ? GTK_FILE_CHOOSER(dialog) : nullptr);
            g_object_unref(dialog);
        }),
        new Data{std::move(done)}, [](gpointer data, GClosure*) { delete static_cast<Data*>(data); },
        GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void show_open_dialog(GtkWindow* parent, const FileDialogOptions& options, FilesChosen done) {
    // With `directory` set, folders are picked instead of files.
    const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* chooser = new_chooser(parent, options, action, "_Open");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple);
    run_chooser(chooser, [done = std::move(done)](GtkFileChooser* files) {
        // Cancel gives nullopt; acceptance gives the list of chosen paths.
        if (!files) return done(std::nullopt);
        std::vector<std::string> paths;
        GSList* names = gtk_file_chooser_get_filenames(files);
        for (GSList* name = names; name; name = name->next)
            paths.push_back(support::escape_path_bytes(static_cast<const char*>(name->data)));
        g_slist_free_full(names, g_free);
        done(std::move(paths));
    });
}

void show_save_dialog(GtkWindow* parent, const FileDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done) {
    GtkFileChooserNative* chooser = new_chooser(parent, options, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
    // GTK asks the user before a save replaces an existing file.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    run_chooser(chooser, [done = std::move(done)](GtkFileChooser* files) {
        // Cancel, or an accepted choice with no local file name, both end in nullopt.
        gchar* name = files ? gtk_file_chooser_get_filename(files) : nullptr;
        if (!name) return done(std::nullopt);
        std::string path = support::escape_path_bytes(name);
        g_free(name);
        done(std::move(path));
    });
}

void show_message_dialog(GtkWindow* parent, const std::string& title, const std::string& message,
                         MessageKind kind, MessageButtons buttons, std::function<void(bool)> done) {
    // Error and warning follow `kind`. Any other kind is info when only OK is shown and a question
    // otherwise; for example, info with ok_cancel becomes GTK_MESSAGE_QUESTION.
    const GtkMessageType type = kind == MessageKind::error     ? GTK_MESSAGE_ERROR
                                : kind == MessageKind::warning ? GTK_MESSAGE_WARNING
                                : buttons == MessageButtons::ok ? GTK_MESSAGE_INFO
                                                                : GTK_MESSAGE_QUESTION;
    // Any buttons value other than ok and ok_cancel shows Yes and No.
    const GtkButtonsType shown = buttons == MessageButtons::ok        ? GTK_BUTTONS_OK
                                 : buttons == MessageButtons::ok_cancel ? GTK_BUTTONS_OK_CANCEL
                                                                        : GTK_BUTTONS_YES_NO;
    // "%s" keeps the message from being read as a format string.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               type, shown, "%s", message.c_str());
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    struct Data {
        std::function<void(bool)> done;
    };
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
            auto& self = *static_cast<Data*>(data);
            // `done` is taken out before the destroy, which can release Data. A later response
            // finds `done` empty and calls nothing.
            auto done = std::move(self.done);
            gtk_widget_destroy(GTK_WIDGET(dialog));
            // Cancel, No and closing the box all give false.
            if (done) done(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
        }),
        new Data{std::move(done)}, [](gpointer data, GClosure*) { delete static_cast<Data*>(data); },
        GConnectFlags{});
    gtk_widget_show(dialog);
}

}  // namespace shell::gtk
