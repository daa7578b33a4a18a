#pragma once
// Showing files selected in the desktop's file manager.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell::gtk {

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session
// bus) to show `paths` selected; when no file manager answers, opens each
// containing folder with the default handler instead. `done` gets nullopt on
// success, else the reason, on the main thread.
void reveal_items(const std::vector<std::string>& paths, std::function<void(std::optional<std::string>)> done);

// Opens `url` with the desktop's default handler; the reason it could not,
// or nullopt.
std::optional<std::string> open_with_default_handler(const std::string& url);

}  // namespace shell::gtk
