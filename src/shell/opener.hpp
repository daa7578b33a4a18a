#pragma once
// The opener plug-in's page-facing part: argument reading and the URL scope.
// A backend derives from it and supplies the two system operations.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/service.hpp"

namespace shell {

class OpenerService : public Service {
public:
    // open_url {url, with?}: checked against the global scope, then opened
    // with the system's default handler. reveal_item_in_dir {paths} (or
    // {path}): shown in the file manager; no scope applies.
    void invoke(App& app, std::string_view command, PageCall call,
                const ServiceScopes& scopes) override;

protected:
    // Returns the error text, or nullopt on success.
    virtual std::optional<std::string> open_url_with_default(const std::string& url) = 0;
    // Shows `paths` (at least one) in the file manager. Calls `done` once, on
    // the event-loop thread, with the error text or nullopt; the file manager
    // may take its time, so this must not block.
    virtual void reveal_items(const std::vector<std::string>& paths,
                              std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace shell
