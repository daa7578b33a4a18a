#pragma once
// A service of the shell, reached by the page as "plugin:<service>|<command>".

#include <string_view>

#include "shell/access.hpp"
#include "shell/page_call.hpp"

namespace shell {

class App;

// The scopes an admitted call carries to its service; nullptr when none.
struct ServiceScopes {
    const ScopeValues* command = nullptr;
    const ScopeValues* global = nullptr;
};

class Service {
public:
    virtual ~Service() = default;
    // Runs `command` and answers `call` exactly once, now or later.
    virtual void invoke(App& app, std::string_view command, PageCall call,
                        const ServiceScopes& scopes) = 0;
};

// The services the shell builds itself, in the order it sets them up.
inline constexpr std::string_view core_service_names[] = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu"};

}  // namespace shell
