#pragma once
// The page's one way to call native code: a script message handler with reply.

#include <functional>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

namespace shell::gtk {

// The pending answer to one page call, made on the main thread. May be answered
// and dropped on any thread; the answer is carried to the main thread before
// WebKit is touched. A second answer is ignored; dropping it unanswered
// refuses the call.
class BridgeReply {
public:
    // `context` is the context of the message's value.
    BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context);
    ~BridgeReply();
    BridgeReply(const BridgeReply&) = delete;
    BridgeReply& operator=(const BridgeReply&) = delete;

    // Resolves the page's promise with `json` (a JSON text) as a string, which
    // the page parses: keys stay in the order written.
    void resolve(std::string json);
    // Rejects the page's promise with an Error whose message is `text` written
    // as a JSON string.
    void reject(std::string text);

private:
    void post(bool ok, std::string text);
    struct Pending;
    Pending* pending_;
};

// One call: the command name, its arguments as a JSON text, the view it came from.
struct BridgeCall {
    std::string cmd;
    std::string args_json;
    WebKitWebView* view;
    std::shared_ptr<BridgeReply> reply;
};

using BridgeHandler = std::function<void(BridgeCall)>;

// Registers the handler `name` on `manager`, whose calls come from `view`.
// A message that is not an object with a text `cmd` is refused at once.
void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, const char* name,
                    BridgeHandler handler);

// Runs `script` in the page's main world, ignoring its result.
void evaluate_script(WebKitWebView* view, const std::string& script);

}  // namespace shell::gtk
