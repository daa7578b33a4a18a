#pragma once
// A backend without a display: records what the core asks of the platform.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.hpp"

namespace shell_test {

// A service that answers every call with its own name and command.
class EchoService : public shell::Service {
public:
    explicit EchoService(std::string name) : name_(std::move(name)) {}
    void invoke(shell::App&, std::string_view command, shell::PageCall call,
                const shell::ServiceScopes&) override {
        call.responder.reply(nlohmann::json(name_ + "|" + std::string(command)).dump());
    }

private:
    std::string name_;
};

struct FakeBackend : shell::Backend {
    std::vector<std::string> services;  // which the backend has; others are absent
    std::vector<std::string> created_services;
    std::vector<std::string> windows;
    std::vector<std::pair<std::string, nlohmann::json>> emitted;
    std::vector<shell::MenuBar> menus;
    std::optional<int> exit_code;
    std::optional<std::string> window_error;

    std::optional<std::string> initialize(shell::App&) override { return std::nullopt; }
    std::unique_ptr<shell::Service> create_service(std::string_view name, shell::App&) override {
        for (const auto& have : services)
            if (have == name) {
                created_services.emplace_back(name);
                return std::make_unique<EchoService>(std::string(name));
            }
        return nullptr;
    }
    std::optional<std::string> create_window(shell::App&, const shell::WindowConfig& w) override {
        if (window_error) return window_error;
        windows.push_back(w.label);
        return std::nullopt;
    }
    bool has_window(std::string_view label) const override {
        for (const auto& w : windows)
            if (w == label) return true;
        return false;
    }
    std::optional<std::string> emit(std::string_view event, const nlohmann::json& payload) override {
        emitted.emplace_back(std::string(event), payload);
        return std::nullopt;
    }
    std::optional<std::string> set_menu(const shell::MenuBar& menu) override {
        menus.push_back(menu);
        return std::nullopt;
    }
    void request_exit(int code) override { exit_code = code; }
    int run_event_loop(shell::App& app) override {
        if (app.on_ready()) return 101;
        return exit_code.value_or(0);
    }
};

// An app on a fake backend, for services that need one to read its context.
inline std::unique_ptr<shell::App> fake_app(shell::Context context = {}) {
    auto built = shell::Builder().build(std::move(context), std::make_unique<FakeBackend>());
    return std::move(std::get<std::unique_ptr<shell::App>>(built));
}

// Calls `command` of `service` as the page of the window "main" would, and
// returns the reply's JSON text or "refused: <text>"; "<no answer>" when the
// service has not answered on return.
inline std::string answer_now(shell::Service& service, shell::App& app, std::string_view command,
                              nlohmann::json args = nlohmann::json::object()) {
    auto outcome = std::make_shared<std::optional<shell::CallOutcome>>();
    shell::PageCall call;
    call.name = "plugin:service|" + std::string(command);
    call.args = std::move(args);
    call.window_label = call.webview_label = "main";
    call.responder = shell::Responder([outcome](shell::CallOutcome answer) { *outcome = std::move(answer); });
    service.invoke(app, command, std::move(call), {});
    if (!*outcome) return "<no answer>";
    return (*outcome)->ok ? (*outcome)->body : "refused: " + (*outcome)->body;
}

// Collects the outcome of calls; waits for them from the test thread.
class Outcomes {
public:
    shell::Responder responder(std::string tag) {
        return shell::Responder([this, tag](shell::CallOutcome outcome) {
            std::lock_guard lock(mutex_);
            order_.push_back(tag);
            results_[tag] = std::move(outcome);
            cv_.notify_all();
        });
    }
    // The outcome for `tag`, once it has arrived (fails the test after 10 s).
    shell::CallOutcome wait(const std::string& tag) {
        std::unique_lock lock(mutex_);
        const bool arrived = cv_.wait_for(lock, std::chrono::seconds(10),
                                          [&] { return results_.contains(tag); });
        if (!arrived) return {false, "<no answer>"};
        return results_[tag];
    }
    std::vector<std::string> order() {
        std::lock_guard lock(mutex_);
        return order_;
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return order_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, shell::CallOutcome> results_;
    std::vector<std::string> order_;
};

}  // namespace shell_test
