#pragma once
// A call from the page: what it names, who made it, and the one way to answer it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

// Where the calling page was loaded from: our own page, or a remote address.
struct Origin {
    enum class Kind { local, remote };
    Kind kind = Kind::local;
    std::string url;  // the remote page's address; empty for a local page

    static Origin local() { return {}; }
    static Origin remote(std::string url) { return {Kind::remote, std::move(url)}; }
    bool is_local() const { return kind == Kind::local; }
};

// How a call ended: a JSON reply, or a refusal with a text.
struct CallOutcome {
    bool ok = false;
    std::string body;  // ok: the reply as JSON text; otherwise the refusal text
};

// Answers one call exactly once, from any thread. Copies share the call: the
// first answer through any copy is delivered, later ones are dropped. The
// sink is the backend's: it must carry the outcome to the page's thread.
class Responder {
public:
    using Sink = std::function<void(CallOutcome)>;

    Responder() = default;
    explicit Responder(Sink sink);

    // Each returns true when this answer was the one delivered.
    bool reply(std::string json) const;
    bool refuse(std::string text) const;
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The page call as the shell hands it on.
struct PageCall {
    std::string name;
    nlohmann::json args = nlohmann::json::object();
    std::string window_label;
    std::string webview_label;
    Origin origin;
    Responder responder;
};

struct PageAddresses;

// The call that the page in web view `view` (of the window with that label),
// loaded from `page_url`, made with command `name` and the arguments
// `args_json`; a text that is not JSON gives empty arguments. Its origin is
// told from `page_url`.
PageCall page_call_from(std::string name, std::string_view args_json, const std::string& view,
                        std::string_view page_url, const PageAddresses& addresses, Responder responder);

// The one internal command that fetches the data of a page channel.
inline constexpr std::string_view channel_fetch_command = "plugin:__channel__|fetch";

// Names that go to the shell's services instead of the program's commands.
inline constexpr std::string_view plugin_prefix = "plugin:";

}  // namespace shell
