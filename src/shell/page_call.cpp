/*
 * Builds page calls and answers them through Responder. All copies of a Responder share one State,
 * whose atomic flag lets only the first reply or refuse reach the sink.
 */
#include "shell/page_call.hpp"

#include <atomic>

#include "shell/access.hpp"

namespace shell {

// Shared by every copy of a Responder; the flag is atomic because answers may come from any
// thread.
struct Responder::State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}


bool Responder::reply(std::string json) const {
    // exchange returns the old value, so only the first caller across all copies and threads sees
    // false; a default-constructed Responder has no state and always returns false.
    if (!state_ || state_->answered.exchange(true)) return false;
    // With an empty sink, the call still counts as answered, but nothing is delivered.
    if (state_->sink) state_->sink(CallOutcome{true, std::move(json)});
    return true;
}

bool Responder::refuse(std::string text) const {
    if (!state_ || state_->answered.exchange(true)) return false;
    if (state_->sink) state_->sink(CallOutcome{false, std::move(text)});
    return true;
}

bool Responder::answered() const { return state_ && state_->answered.load(); }

PageCall page_call_from(std::string name, std::string_view args_json, const std::string& view,
                        std::string_view page_url, const PageAddresses& addresses, Responder responder) {
    PageCall call;
    call.name = std::move(name);
    // A parse that does not throw yields a discarded value on bad JSON, which becomes {}; valid
    // JSON that is not an object, such as [1], is kept as it is.
    call.args = nlohmann::json::parse(args_json, nullptr, false);
    if (call.args.is_discarded()) call.args = nlohmann::json::object();
    // One label names both the window and its single web view.
    call.window_label = view;
    call.webview_label = view;
    call.origin = origin_of(page_url, addresses);
    call.responder = std::move(responder);
    return call;
}

}  // namespace shell
