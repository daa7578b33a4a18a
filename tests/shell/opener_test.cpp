// The opener opens only URLs inside its scope, never with a named program,
// and reveals whatever paths it is given.
#include <gtest/gtest.h>

#include "fake_backend.hpp"
#include "shell/opener.hpp"

namespace {

// Records what would be opened or revealed instead of asking the platform; reveal_items answers
// its callback at once with no error, and answer_now relies on this, since it reads the reply
// right after invoke returns.
struct RecordingOpener : shell::OpenerService {
    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> revealed;
    std::optional<std::string> open_url_with_default(const std::string& url) override {
        opened.push_back(url);
        return std::nullopt;
    }
    void reveal_items(const std::vector<std::string>& paths,
                      std::function<void(std::optional<std::string>)> done) override {
        revealed.push_back(paths);
        done(std::nullopt);
    }
};

// Each allow entry is an object with a "url" pattern; the cases below expect an upper-case scheme
// to miss these patterns.
shell::ScopeValues default_urls() {
    shell::ScopeValues scope;
    for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) scope.allow.push_back({{"url", url}});
    return scope;
}

TEST(Opener, OpensOnlyUrlsInScopeWithTheDefaultHandler) {
    auto built = shell::Builder().build({}, std::make_unique<shell_test::FakeBackend>());
    shell::App& app = *std::get<std::unique_ptr<shell::App>>(built);
    const shell::ScopeValues scope = default_urls();
    RecordingOpener opener;
    shell_test::Outcomes outcomes;
    // A success replies with the JSON text "null"; a refusal carries its reason as the body.
    struct Case {
        nlohmann::json args;
        bool ok;
        std::string body;
    };
    const Case cases[] = {
        {{{"url", "https://example.com/help"}}, true, "null"},
        {{{"url", "mailto:team@example.com"}, {"with", nullptr}}, true, "null"},
        {{{"url", "https://example.com/"}, {"with", "firefox"}}, false, "Not allowed to open url https://example.com/"},
        {{{"url", "file:///etc/passwd"}}, false, "Not allowed to open url file:///etc/passwd"},
        {{{"url", "HTTPS://example.com/"}}, false, "Not allowed to open url HTTPS://example.com/"},
        {{{"url", 3}}, false, "invalid args `url` for command `open_url`: expected a string"},
        {nlohmann::json::object(), false, "invalid args `url` for command `open_url`: expected a string"},
    };
    // Each case uses its index as the tag, so Outcomes::wait picks that case's reply even if it
    // arrives on another thread; the URL scope goes in the second member of the scopes and the
    // first is null.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        shell::PageCall call;
        call.args = cases[i].args;
        call.responder = outcomes.responder(std::to_string(i));
        opener.invoke(app, "open_url", std::move(call), {nullptr, &scope});
        const shell::CallOutcome outcome = outcomes.wait(std::to_string(i));
        EXPECT_EQ(outcome.ok, cases[i].ok) << cases[i].args;
        EXPECT_EQ(outcome.body, cases[i].body) << cases[i].args;
    }
    // Only the two allowed cases reach the opener: a null "with" passes like an absent one, while
    // a named program is refused even for an allowed URL.
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.com/help", "mailto:team@example.com"}));

    // The same allowed URL with empty scopes is refused, since no scope means no URL is allowed.
    shell::PageCall unscoped;
    unscoped.args = {{"url", "https://example.com/"}};
    unscoped.responder = outcomes.responder("unscoped");
    opener.invoke(app, "open_url", std::move(unscoped), {});
    EXPECT_EQ(outcomes.wait("unscoped").body, "Not allowed to open url https://example.com/");
}

TEST(Opener, RevealsAnyPathsWithoutAScope) {
    auto app = shell_test::fake_app();
    RecordingOpener opener;
    const std::string malformed =
        "refused: invalid args `paths` for command `reveal_item_in_dir`: expected a list of strings";
    // "paths" is used when it is a list of strings, and a "paths" that is not a list falls back to
    // "path"; a list holding a non-string is refused even when "path" is valid, and an empty list
    // has its own refusal.
    const std::pair<nlohmann::json, std::string> cases[] = {
        {{{"paths", {"/etc/shadow", "/home/a b/x_fixed.vlproj"}}}, "null"},
        {{{"path", "/tmp/one.vlproj"}}, "null"},
        {{{"paths", "nope"}, {"path", "/tmp/two.vlproj"}}, "null"},
        {{{"paths", {"/ok", 5}}, {"path", "/tmp/three.vlproj"}}, malformed},
        {{{"paths", "nope"}}, malformed},
        {nlohmann::json::object(), malformed},
        {{{"paths", nlohmann::json::array()}}, "refused: no path to reveal"},
    };
    // answer_now calls the service as the page of window "main" would, and turns a refusal into
    // "refused: <text>".
    for (const auto& [args, answer] : cases)
        EXPECT_EQ(shell_test::answer_now(opener, *app, "reveal_item_in_dir", args), answer) << args;
    // A refused call reveals nothing.
    EXPECT_EQ(opener.revealed, (std::vector<std::vector<std::string>>{
                                   {"/etc/shadow", "/home/a b/x_fixed.vlproj"}, {"/tmp/one.vlproj"}, {"/tmp/two.vlproj"}}));
}

}  // namespace
