/*
 * Builds and runs the app. The builder moves the setup step and command handler into a new App,
 * initializes the backend, and then asks it for the core services and each plug-in's service. Page
 * calls are routed by name: plugin names go through the access check and scope lookup to their
 * service, others go to the command handler, and each failure is answered as a refusal. When the
 * loop is ready, configured windows are created and setup runs; its error is kept and printed
 * after the loop.
 */
#include "shell/app.hpp"

#include <cstdio>
#include <exception>

namespace shell {

PluginSpec opener_plugin() { return {"opener"}; }
PluginSpec dialog_plugin() { return {"dialog"}; }

std::optional<std::string> WebviewWindow::emit(std::string_view event,
                                               const nlohmann::json& payload) const {
    return app_->emit(event, payload);
}

App::App(Context context, std::unique_ptr<Backend> backend)
    : context_(std::move(context)), backend_(std::move(backend)) {}

App::~App() {
    // Running tasks may still read the state: let them finish first.
    runtime_.reset();
}

AsyncRuntime& App::runtime() {
    // call_once makes the first caller on any thread create the runtime; later callers get the
    // same instance.
    std::call_once(runtime_once_, [this] { runtime_ = std::make_unique<AsyncRuntime>(); });
    return *runtime_;
}

namespace {

std::string not_found(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

std::string exception_text(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

void App::handle_page_call(PageCall call) {
    // Copied first because call is moved into the service or handler below, yet the catch block
    // must still answer it.
    const Responder responder = call.responder;
    try {
        if (auto plugin = split_plugin_name(call.name)) {
            const auto entries = check_access(context_.access, call.name, call.window_label,
                                              call.webview_label, call.origin);
            if (!is_admitted(context_.access, call.name, entries)) {
                responder.refuse(acl_refusal(call.name));
                return;
            }
            auto service = services_.find(plugin->service);
            if (service == services_.end()) {
                responder.refuse("plugin " + std::string(plugin->service) + " not found");
                return;
            }
            ServiceScopes scopes;
            // When several fitting entries carry scopes, the last one found in the table wins;
            // keys absent from the table are skipped.
            for (const CommandEntry* entry : entries) {
                if (!entry->scope) continue;
                auto scope = context_.access.command_scopes.find(*entry->scope);
                if (scope != context_.access.command_scopes.end()) scopes.command = &scope->second;
            }
            auto global = context_.access.global_scopes.find(plugin->service);
            if (global != context_.access.global_scopes.end()) scopes.global = &global->second;
            // The service may outlive `plugin`'s view into the call's name.
            const std::string command(plugin->command);
            service->second->invoke(*this, command, std::move(call), scopes);
            return;
        }
        // Saved before call is moved into the handler, for the not-found text; a missing handler
        // and one returning false both get that refusal.
        const std::string name = call.name;
        if (!command_handler_ || !command_handler_(*this, std::move(call)))
            responder.refuse(not_found(name));
    } catch (...) {
        responder.refuse(exception_text(std::current_exception()));
    }
}

std::optional<std::string> App::on_ready() {
    // Stored so that run prints it after the event loop returns.
    fatal_ = start_windows_and_setup();
    return fatal_;
}

std::optional<std::string> App::start_windows_and_setup() {
    for (const WindowConfig& window : context_.config.windows) {
        // The first window that fails stops creation, and the setup step is skipped.
        if (!window.create) continue;
        if (auto error = backend_->create_window(*this, window))
            return "Failed to setup app: " + *error;
    }
    if (setup_) {
        std::optional<std::string> error;
        try {
            error = (*setup_)(*this);
        } catch (...) {
            error = exception_text(std::current_exception());
        }
        if (error) return "Failed to setup app: error encountered during setup hook: " + *error;
    }
    return std::nullopt;
}

void App::set_menu_handler(MenuHandler handler) { menu_handler_ = std::move(handler); }

void App::handle_menu_event(const MenuEvent& event) {
    if (menu_handler_) menu_handler_(*this, event);
}

std::optional<std::string> App::set_menu(const MenuBar& menu) { return backend_->set_menu(menu); }

std::optional<WebviewWindow> App::get_webview_window(std::string_view label) {
    if (!backend_->has_window(label)) return std::nullopt;
    // The handle keeps the label and a pointer to this app; its emit goes through App::emit, which
    // passes no label to the backend.
    return WebviewWindow(*this, std::string(label));
}

std::optional<std::string> App::emit(std::string_view event, const nlohmann::json& payload) {
    return backend_->emit(event, payload);
}

void App::exit(int code) { backend_->request_exit(code); }

int App::run() {
    const int code = backend_->run_event_loop(*this);
    if (fatal_) std::fprintf(stderr, "%s\n", fatal_->c_str());
    return code;
}

Builder& Builder::plugin(PluginSpec plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::setup(SetupStep step) {
    setup_ = std::move(step);
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
    command_handler_ = std::move(handler);
    return *this;
}

std::variant<std::unique_ptr<App>, std::string> Builder::build(Context context,
                                                               std::unique_ptr<Backend> backend) {
    // A null backend fails before any App is made.
    if (!backend) return std::string("no platform backend");
    std::unique_ptr<App> app(new App(std::move(context), std::move(backend)));
    app->setup_ = std::move(setup_);
    app->command_handler_ = std::move(command_handler_);
    // An initialize error discards the new App before any service exists.
    if (auto error = app->backend_->initialize(*app)) return *error;
    auto add = [&](std::string_view name) {
        // A name the backend gives no service for is left out, so later calls to it are refused as
        // plugin not found. Core services come before plug-ins, and emplace keeps the first
        // service under a repeated name.
        if (auto service = app->backend_->create_service(name, *app))
            app->services_.emplace(std::string(name), std::move(service));
    };
    for (std::string_view name : core_service_names) add(name);
    for (const PluginSpec& plugin : plugins_) add(plugin.name);
    return app;
}

}  // namespace shell
