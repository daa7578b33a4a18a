#pragma once
// The core services' page-facing part: app, path, window and webview queries.
// Each reads its arguments, shapes its replies and words its refusals here;
// a backend derives from the ones that need the desktop and supplies what it
// knows (folders, monitors, window state).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/service.hpp"

namespace shell {

// plugin:app: the package's name, version, identifier and bundle type.
class AppService final : public Service {
public:
    void invoke(App& app, std::string_view command, PageCall call, const ServiceScopes& scopes) override;
};

// The user's folders a backend knows of.
enum class UserFolder { cache, config, data, documents, downloads, pictures, desktop, home, temp };

// plugin:path: joining and taking apart paths, and the base folders a page
// may ask for by their number.
class PathService : public Service {
public:
    void invoke(App& app, std::string_view command, PageCall call, const ServiceScopes& scopes) override;

protected:
    // The folder, or nullopt when this desktop has none.
    virtual std::optional<std::filesystem::path> user_folder(UserFolder which) = 0;

private:
    // Base folder number `which`, or nullopt when unknown or unavailable;
    // some are the app's own folder, `app_folder`, inside a user folder.
    std::optional<std::filesystem::path> base_directory(int which, const std::string& app_folder);
};

// Positions and sizes in logical pixels; replies give physical ones (times
// the scale).
struct Point {
    int x = 0, y = 0;
};
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

struct MonitorFacts {
    std::optional<std::string> name;
    Area area, work_area;
    int scale = 1;
};

// What the window service reports of one window.
struct WindowFacts {
    std::string title;
    int scale = 1;
    Point inner_origin;  // the client area's, on screen
    Point outer_origin;  // the frame's, on screen
    int width = 0, height = 0;
    std::optional<MonitorFacts> monitor;
    bool always_on_top = false, closable = false, decorated = false, enabled = false, focused = false,
         fullscreen = false, resizable = false, maximized = false, minimized = false, visible = false;
};

// plugin:window: queries about the app's windows and the monitors; of the
// commands that change a window only the maximize toggle is here.
class WindowService : public Service {
public:
    void invoke(App& app, std::string_view command, PageCall call, const ServiceScopes& scopes) override;

protected:
    virtual std::vector<std::string> window_labels() = 0;
    virtual std::vector<MonitorFacts> monitors() = 0;
    virtual std::optional<MonitorFacts> primary_monitor() = 0;
    virtual std::optional<MonitorFacts> monitor_at(int x, int y) = 0;
    // The pointer's position on screen.
    virtual Point cursor_position() = 0;
    // The window `label`, or nullopt when there is none.
    virtual std::optional<WindowFacts> window_facts(const std::string& label) = 0;
    virtual void set_maximized(const std::string& label, bool maximized) = 0;
    virtual bool prefers_dark_theme() = 0;
};

struct ViewFacts {
    Area area;  // within its window
    int scale = 1;
};

// plugin:webview: the web views (one per window) and where they sit.
class WebviewService : public Service {
public:
    void invoke(App& app, std::string_view command, PageCall call, const ServiceScopes& scopes) override;

protected:
    virtual std::vector<std::string> window_labels() = 0;
    // The web view `label`, or nullopt when there is none.
    virtual std::optional<ViewFacts> web_view_facts(const std::string& label) = 0;
};

// A core service none of whose commands mean anything in this application.
std::unique_ptr<Service> make_unavailable_service(std::string_view name);

}  // namespace shell
