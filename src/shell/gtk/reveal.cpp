/*
 * Reveals files in the desktop's file manager over D-Bus and opens URLs with the default handler.
 * reveal_items puts a heap RevealRequest on an asynchronous session-bus lookup. on_bus then sends
 * FileManager1.ShowItems, and on_show_items receives the reply. If the bus or the call fails,
 * fall_back opens each distinct parent folder instead. The request is freed by whichever callback
 * ends it, and `done` is called once.
 */
#include "shell/gtk/reveal.hpp"

#include <set>

#include <gio/gio.h>

namespace shell::gtk {
namespace {

// Owned by the pending asynchronous chain: allocated in reveal_items, passed as user data, and
// deleted by on_bus when there is no bus, else by on_show_items.
struct RevealRequest {
    std::vector<std::string> paths;
    std::function<void(std::optional<std::string>)> done;
};

std::string absolute_uri(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    std::string text = uri;
    g_free(uri);
    g_object_unref(file);
    return text;
}

// Opens each distinct containing folder; the first failure is the answer.
std::optional<std::string> open_containing_folders(const std::vector<std::string>& paths) {
    std::set<std::string> opened;
    for (const std::string& path : paths) {
        GFile* file = g_file_new_for_path(path.c_str());
        GFile* parent = g_file_get_parent(file);
        g_object_unref(file);
        // Only a root such as "/" has no parent; the error ends the loop, and folders opened for
        // earlier paths stay open.
        if (!parent) return "\"" + path + "\" has no containing folder";
        gchar* uri = g_file_get_uri(parent);
        g_object_unref(parent);
        std::string folder = uri;
        g_free(uri);
        // insert reports false for a folder already in the set, which skips it.
        if (!opened.insert(folder).second) continue;
        if (auto error = open_with_default_handler(folder)) return error;
    }
    return std::nullopt;
}

// No file manager showed the items (`error` says why; freed here): the
// folders are opened instead, and only when that fails too is it an error.
void fall_back(RevealRequest& request, GError* error) {
    // The message is copied before the GError that owns it is freed.
    const std::string reason = error->message;
    g_error_free(error);
    // Both reasons are joined, e.g. "<bus reason>; <folder reason>"; if every folder opens, the
    // reveal counts as a success.
    if (auto fallback = open_containing_folders(request.paths)) request.done(reason + "; " + *fallback);
    else request.done(std::nullopt);
}

void on_show_items(GObject* source, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<RevealRequest*>(data);
    GError* error = nullptr;
    // A timed-out or refused call also lands here with `error` set, and goes to the fallback.
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
        request->done(std::nullopt);
    } else {
        fall_back(*request, error);
    }
    // Freed only after `done` has run, because `done` lives inside the request.
    delete request;
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<RevealRequest*>(data);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        fall_back(*request, error);
        delete request;
        return;
    }
    // One URI string per path, in the given order, for the "as" argument.
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const std::string& path : request->paths) g_variant_builder_add(&uris, "s", absolute_uri(path).c_str());
    // The second "s" argument is an empty startup id; the 5000 ms timeout bounds the wait, and
    // ownership of the request passes to on_show_items.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_show_items, request);
    // The pending call was given the connection already; this drops the reference that
    // g_bus_get_finish returned.
    g_object_unref(bus);
}

}  // namespace

std::optional<std::string> open_with_default_handler(const std::string& url) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
    // A failed launch may leave `error` null; then the reason names the URL itself.
    std::string reason = error ? error->message : "no application opens " + url;
    if (error) g_error_free(error);
    return reason;
}

void reveal_items(const std::vector<std::string>& paths, std::function<void(std::optional<std::string>)> done) {
    // Returns at once; `paths` is copied into the request, and `done` runs later from the main
    // loop's callbacks.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new RevealRequest{paths, std::move(done)});
}

}  // namespace shell::gtk
