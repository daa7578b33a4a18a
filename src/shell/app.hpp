#pragma once
// The application handle and its assembly: the builder collects plug-ins, the
// setup step and the command handler; the app owns the context, the shared
// state, the async runtime, the services and the backend.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/backend.hpp"
#include "shell/context.hpp"
#include "shell/menu.hpp"
#include "shell/page_call.hpp"
#include "shell/runtime.hpp"
#include "shell/service.hpp"
#include "shell/state.hpp"

namespace shell {

class App;

// Error text on failure.
using SetupStep = std::function<std::optional<std::string>(App&)>;
// Takes the call and returns true, or returns false without answering it.
using CommandHandler = std::function<bool(App&, PageCall)>;
using MenuHandler = std::function<void(App&, const MenuEvent&)>;

// A plug-in of the shell, added by name; the backend provides its service.
struct PluginSpec {
    std::string name;
};
PluginSpec opener_plugin();  // "opener": links and revealing files
PluginSpec dialog_plugin();  // "dialog": message boxes and file dialogs

// A window of the app that shows a web view.
class WebviewWindow {
public:
    WebviewWindow(App& app, std::string label) : app_(&app), label_(std::move(label)) {}
    const std::string& label() const { return label_; }
    // Sends the page event to every listener; the error text on failure.
    std::optional<std::string> emit(std::string_view event, const nlohmann::json& payload) const;

private:
    App* app_;
    std::string label_;
};

class App {
public:
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    const Context& context() const { return context_; }
    Backend& backend() { return *backend_; }

    // Shared state: stored once by type, read by type from any thread.
    template <class T>
    bool manage(T value) { return state_.manage(std::move(value)); }
    template <class T>
    const T* try_state() const { return state_.try_get<T>(); }

    // Created when first needed; safe from any thread.
    AsyncRuntime& runtime();

    // The entry point for every page call (event-loop thread). "plugin:"
    // names go through the access check to their service; all others to the
    // command handler, refused with "Command <name> not found" when it does
    // not take them. Exceptions never escape into the backend.
    void handle_page_call(PageCall call);

    // The backend calls this once when the event loop is ready: creates every
    // window marked for creation, then runs the setup step. Returns the fatal
    // message ("Failed to setup app: ...") or nullopt.
    std::optional<std::string> on_ready();

    void set_menu_handler(MenuHandler handler);
    void handle_menu_event(const MenuEvent& event);
    std::optional<std::string> set_menu(const MenuBar& menu);

    std::optional<WebviewWindow> get_webview_window(std::string_view label);
    std::optional<std::string> emit(std::string_view event, const nlohmann::json& payload);
    void exit(int code);

    // Runs the event loop until the app ends and returns the exit code; a
    // fatal start-up message is written to the error stream first.
    int run();

private:
    friend class Builder;
    App(Context context, std::unique_ptr<Backend> backend);
    std::optional<std::string> start_windows_and_setup();

    Context context_;
    std::unique_ptr<Backend> backend_;
    StateStore state_;
    std::optional<SetupStep> setup_;
    CommandHandler command_handler_;
    MenuHandler menu_handler_;
    std::map<std::string, std::unique_ptr<Service>, std::less<>> services_;
    std::optional<std::string> fatal_;
    std::once_flag runtime_once_;
    // Last, so that running tasks finish before the rest goes away.
    std::unique_ptr<AsyncRuntime> runtime_;
};

class Builder {
public:
    Builder& plugin(PluginSpec plugin);
    Builder& setup(SetupStep step);
    Builder& invoke_handler(CommandHandler handler);

    // Builds the app on `backend`: initializes it, then its core services and
    // the plug-ins in the order they were added. The error text on failure.
    std::variant<std::unique_ptr<App>, std::string> build(Context context,
                                                          std::unique_ptr<Backend> backend);

private:
    std::vector<PluginSpec> plugins_;
    std::optional<SetupStep> setup_;
    CommandHandler command_handler_;
};

}  // namespace shell
