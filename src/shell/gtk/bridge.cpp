#include "shell/gtk/bridge.hpp"

#include <atomic>

#include <nlohmann/json.hpp>

namespace shell::gtk {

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

// Main thread only. A context whose page has gone away drops the answer.
gboolean deliver_answer(gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    if (answer->ok) {
        JSCValue* value = jsc_value_new_from_json(answer->context, answer->text.c_str());
        if (!value) value = jsc_value_new_null(answer->context);
        webkit_script_message_reply_return_value(answer->reply, value);
        g_object_unref(value);
    } else {
        const std::string message = nlohmann::json(answer->text).dump();
        webkit_script_message_reply_return_error_message(answer->reply, message.c_str());
    }
    webkit_script_message_reply_unref(answer->reply);
    g_object_unref(answer->context);
    delete answer;
    return G_SOURCE_REMOVE;
}

}  // namespace

BridgeReply::BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : pending_(new Pending{webkit_script_message_reply_ref(reply),
                           static_cast<JSCContext*>(g_object_ref(context))}) {}

BridgeReply::~BridgeReply() {
    if (!pending_->answered.load()) post(false, "The call was dropped without an answer");
    delete pending_;
}

void BridgeReply::resolve(std::string json) { post(true, std::move(json)); }

void BridgeReply::reject(std::string text) { post(false, std::move(text)); }

void BridgeReply::post(bool ok, std::string text) {
    if (pending_->answered.exchange(true)) return;
    auto* answer = new Answer{pending_->reply, pending_->context, ok, std::move(text)};
    g_main_context_invoke(nullptr, deliver_answer, answer);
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
