#pragma once
// An in-process run of the real application assembly in a real window, with
// helpers that pump the GLib main context until the page gets somewhere.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <webkit2/webkit2.h>

#include "shell/app.hpp"
#include "shell/gtk/backend.hpp"

namespace rollquill::testing {

class AppHarness {
public:
    // Builds the application as the program does and runs its ready step:
    // the window "main" is shown and the setup step has run.
    AppHarness();
    ~AppHarness();

    shell::App& app() { return *app_; }
    shell::gtk::GtkBackend& backend() { return *backend_; }
    WebKitWebView* view() const;
    GtkWindow* window() const;
    // The X window id of the window "main", for xdotool.
    unsigned long xid() const;

    // Pumps the main context until `done` holds or `timeout_ms` passes.
    bool pump_until(const std::function<bool()>& done, int timeout_ms = 30000);
    void pump_for(int ms);
    // Waits until the page's script has run and rendered into #root.
    bool wait_for_page();

    // The value of `expression` in the page as JSON text, or "error: ...".
    std::string eval(const std::string& expression);
    // Runs `body` as an async function and returns its awaited result as
    // JSON text, or "error: <message>" when it throws.
    std::string call(const std::string& body, int timeout_ms = 30000);

    // Runs a page call through the bridge primitive and returns what the
    // page's promise gave: the reply as JSON, or "refused: <message>".
    std::string invoke(const std::string& cmd, const std::string& args_json = "{}");

    // Subscribes the page to `event` with `target` (JSON) through the event
    // service; each delivery is appended to window.__recorded. True once the
    // subscription is answered.
    bool record(const std::string& event, const std::string& target = R"({"kind":"Any"})");
    // What window.__recorded holds, as JSON.
    nlohmann::json recorded();

    // Runs a program while the main context keeps running; its exit status.
    int run_pumping(const std::vector<std::string>& argv, int timeout_ms = 20000);
    // xdotool with these arguments, while the main context keeps running.
    int xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_pumping(argv);
    }

    // Drags `files` with the mouse from a small drag source window (shown at
    // 900, 100 on the screen) along `route` (screen points), pumping after
    // each step; `at_point(i)` runs once point i is reached. Releases the
    // button at the last point and keeps the source until `dropped` holds
    // (it hands over the files). True when every step ran and `dropped` held.
    bool drag_files(const std::vector<std::string>& files, const std::vector<std::pair<int, int>>& route,
                    const std::function<bool()>& dropped, const std::function<void(std::size_t)>& at_point = {});

    std::string fatal;  // the ready step's failure, if any

private:
    std::unique_ptr<shell::App> app_;
    shell::gtk::GtkBackend* backend_ = nullptr;
};

// Writes `text` as a one-member gzip file; false when that fails.
[[nodiscard]] bool write_gzip(const std::filesystem::path& path, const std::string& text, int level = 6);

// Runs a program and waits for it; returns its exit status.
int run_program(const std::string& command_line);

// The path of a helper program built beside the tests.
std::string helper_path(const std::string& name);

}  // namespace rollquill::testing
