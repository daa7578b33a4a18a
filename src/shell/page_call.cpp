#include "shell/page_call.hpp"

#include <atomic>

namespace shell {

struct Responder::State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}


bool Responder::reply(std::string json) const {
    if (!state_ || state_->answered.exchange(true)) return false;
    if (state_->sink) state_->sink(CallOutcome{true, std::move(json)});
    return true;
}

bool Responder::refuse(std::string text) const {
    if (!state_ || state_->answered.exchange(true)) return false;
    if (state_->sink) state_->sink(CallOutcome{false, std::move(text)});
    return true;
}

bool Responder::answered() const { return state_ && state_->answered.load(); }

}  // namespace shell
