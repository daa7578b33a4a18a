// Ownership and threads of the WebKit and JavaScriptCore objects behind page calls.
//
// - Every call into WebKit or JavaScriptCore, every ref and every unref, runs on
//   the main thread (the one that installed the bridge). A BridgeReply may be
//   answered, copied and destroyed on any thread; it carries its answer to the
//   main thread through an idle source and never runs it in place elsewhere:
//   g_main_context_invoke runs it on the calling worker whenever the main loop
//   is not running, as while the window closes.
// - A call holds one reference on its WebKitScriptMessageReply and one on the
//   JSCContext of the message's value, both taken when it arrives. The reply
//   value is made in that context: WebKit takes a reply value only from the
//   context it gave the message (one from another VM corrupted its heap).
// - That context is WebKit's shared one, which WebKit drops about a second
//   after its last use, so after a long call the bridge may hold its last
//   reference. The reference is therefore dropped from an idle of its own once
//   the reply has been sent, never inside the reply: the VM then goes away
//   between events, as when WebKit drops it itself.
// - Replies are JSON texts handed over as JS strings (the page parses them, so
//   keys keep the order the native side wrote).
// - WebKit drops an answer whose page has reloaded or whose view is gone. The
//   web view is not referenced: calls name it only to find their window by
//   label, which fails once the window is gone.

#include "shell/gtk/bridge.hpp"

#include <atomic>

#include <nlohmann/json.hpp>

#include "shell/call_args.hpp"

namespace shell::gtk {

namespace {

GThread* main_thread = nullptr;

bool on_main_thread() { return g_thread_self() == main_thread; }

}  // namespace

struct BridgeReply::Pending {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::atomic<bool> answered{false};
};

namespace {

struct Answer {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    bool ok;
    std::string text;
};

// Main thread only.
void deliver(const Answer& answer) {
    if (answer.ok) {
        JSCValue* value = jsc_value_new_string(answer.context, answer.text.c_str());
        webkit_script_message_reply_return_value(answer.reply, value);
        g_object_unref(value);
    } else {
        const std::string message = json_text(answer.text);
        webkit_script_message_reply_return_error_message(answer.reply, message.c_str());
    }
    webkit_script_message_reply_unref(answer.reply);
    g_idle_add_full(G_PRIORITY_LOW, [](gpointer context) -> gboolean {
        g_object_unref(context);
        return G_SOURCE_REMOVE;
    }, answer.context, nullptr);
}

}  // namespace

BridgeReply::BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : pending_(new Pending{webkit_script_message_reply_ref(reply), static_cast<JSCContext*>(g_object_ref(context))}) {}

BridgeReply::~BridgeReply() {
    if (!pending_->answered.load()) post(false, "The call was dropped without an answer");
    delete pending_;
}

void BridgeReply::resolve(std::string json) { post(true, std::move(json)); }

void BridgeReply::reject(std::string text) { post(false, std::move(text)); }

void BridgeReply::post(bool ok, std::string text) {
    if (pending_->answered.exchange(true)) return;
    Answer answer{pending_->reply, pending_->context, ok, std::move(text)};
    if (on_main_thread()) return deliver(answer);
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
        deliver(*static_cast<Answer*>(data));
        return G_SOURCE_REMOVE;
    }, new Answer(std::move(answer)), [](gpointer data) { delete static_cast<Answer*>(data); });
}

namespace {

struct BridgeData {
    WebKitWebView* view;
    BridgeHandler handler;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto* bridge = static_cast<BridgeData*>(data);
    auto answer = std::make_shared<BridgeReply>(reply, jsc_value_get_context(value));

    char* text = jsc_value_to_json(value, 0);
    nlohmann::json message = nlohmann::json::parse(text ? text : "", nullptr, false);
    g_free(text);
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
        answer->reject("A page call needs an object with a text \"cmd\"");
        return TRUE;
    }
    nlohmann::json args = message.value("args", nlohmann::json::object());
    if (args.is_null()) args = nlohmann::json::object();
    bridge->handler(BridgeCall{message["cmd"].get<std::string>(), args.dump(), bridge->view,
                               std::move(answer)});
    return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, const char* name,
                    BridgeHandler handler) {
    main_thread = g_thread_self();
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, name, nullptr);
    const std::string signal = std::string("script-message-with-reply-received::") + name;
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message),
                          new BridgeData{view, std::move(handler)},
                          [](gpointer data, GClosure*) { delete static_cast<BridgeData*>(data); },
                          GConnectFlags{});
}

void evaluate_script(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
