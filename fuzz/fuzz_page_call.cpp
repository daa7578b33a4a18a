// The page-call arguments, any JSON text as the bridge reads it: each call
// of the program's commands and of the opener is answered exactly once, with
// a reply or one of its argument refusals, and never throws.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "fake_backend.hpp"
#include "fuzz_support.hpp"
#include "lib/commands.hpp"
#include "shell/opener.hpp"

namespace {

// The opener without the system: what it would open or show is kept.
class RecordingOpener : public shell::OpenerService {
public:
    // What the overrides were asked to open or reveal, checked afterwards to tell whether the
    // system would have acted.
    std::vector<std::string> opened, revealed;

protected:
    // Records the address and returns an empty optional without opening anything.
    std::optional<std::string> open_url_with_default(const std::string& url) override {
        opened.push_back(url);
        return std::nullopt;
    }
    void reveal_items(const std::vector<std::string>& paths,
                      std::function<void(std::optional<std::string>)> done) override {
        // Keeps the paths and calls done at once, so the call completes without waiting on the
        // system.
        revealed = paths;
        done(std::nullopt);
    }
};

// One app built with dispatch_command as its handler and the shipped catalogue in its state,
// shared by every input.
struct Router {
    Router() {
        // A relative filePath stays in the scratch folder.
        if (::chdir(fuzz::scratch_dir().c_str()) != 0) fuzz::fail("enter the scratch folder");
        shell::Builder builder;
        builder.invoke_handler(rollquill::dispatch_command);
        // std::get throws bad_variant_access if build returned anything other than the app.
        app = std::move(std::get<std::unique_ptr<shell::App>>(
            builder.build(shell::Context{}, std::make_unique<shell_test::FakeBackend>())));
        // The commands look the catalogue up in the app's state and throw without it.
        app->manage(fuzz::catalogue());
    }
    // The call's outcome, which a task of the app delivers.
    shell::CallOutcome call(std::string name, const nlohmann::json& args) {
        // The promise is shared so the responder, which may run on the app's worker thread, keeps
        // it alive; a second set_value would throw future_error.
        auto answer = std::make_shared<std::promise<shell::CallOutcome>>();
        shell::PageCall c;
        c.name = std::move(name);
        c.args = args;
        c.window_label = c.webview_label = "main";
        c.responder = shell::Responder([answer](shell::CallOutcome outcome) { answer->set_value(std::move(outcome)); });
        auto outcome = answer->get_future();
        app->handle_page_call(std::move(c));
        // The commands run as detached tasks, so the answer is awaited with a limit, and a call
        // that never answers fails the run.
        if (outcome.wait_for(std::chrono::seconds(10)) != std::future_status::ready) fuzz::fail("an answer");
        return outcome.get();
    }
    std::unique_ptr<shell::App> app;
};

// Built on first use only, so the folder change and the app setup happen once per process.
Router& router() {
    static Router one;
    return one;
}

void check_commands(const nlohmann::json& args) {
    Router& router = ::router();
    const auto ui = router.call("get_ui_messages", args);
    fuzz::check(ui.ok && ui.body == vlproj::write_ui_messages(fuzz::catalogue().ui), "the page texts", ui.body);

    const auto outcome = router.call("process_vlproj_file", args);
    // Mirrors the command's own reading: at("filePath").get<std::string>() throws unless args is
    // an object with a string there.
    const bool has_path = args.is_object() && args.contains("filePath") && args["filePath"].is_string();
    fuzz::check(outcome.ok == has_path, "a text filePath, and only that, is taken", outcome.body);
    if (outcome.ok) {
        const auto reply = nlohmann::json::parse(outcome.body, nullptr, false);
        fuzz::check(reply.is_object() && reply.contains("status") && reply.contains("message"),
                    "the conversion's reply", outcome.body);
    } else {
        fuzz::check(outcome.body.starts_with("invalid args `filePath` for command `process_vlproj_file`: "),
                    "the argument refusal", outcome.body);
    }
}

void check_opener(const nlohmann::json& args) {
    shell::App& app = *router().app;  // any app: the opener does not use it
    // Two lists of url patterns handed to the opener as its scope.
    static const shell::ScopeValues scope{{nlohmann::json{{"url", "https://*"}}},
                                          {nlohmann::json{{"url", "https://blocked/*"}}}};
    for (const char* command : {"open_url", "reveal_item_in_dir"}) {
        RecordingOpener opener;
        shell_test::Outcomes outcomes;
        shell::PageCall call;
        call.args = args;
        call.responder = outcomes.responder("call");
        opener.invoke(app, command, std::move(call), shell::ServiceScopes{nullptr, &scope});
        fuzz::check(outcomes.count() == 1, "answered exactly once", command);
        const auto outcome = outcomes.wait("call");
        // An ok reply must match a recorded request, and a refusal must leave both lists empty.
        const bool acted = !opener.opened.empty() || !opener.revealed.empty();
        fuzz::check(outcome.ok == acted, "a reply exactly when the system was asked", outcome.body);
        if (outcome.ok) continue;
        fuzz::check(outcome.body.starts_with("invalid args `") ||
                        outcome.body.starts_with("Not allowed to open url ") || outcome.body == "no path to reveal",
                    "an argument or scope refusal", outcome.body);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // As the bridge takes them: unreadable arguments count as none.
    nlohmann::json args = nlohmann::json::parse(text, nullptr, false);
    if (args.is_discarded()) args = nlohmann::json::object();
    check_commands(args);
    check_opener(args);
    return 0;
}
