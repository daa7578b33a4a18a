// The router takes exactly the two command names, runs them as detached
// tasks that read the catalogue from shared state, and refuses a missing or
// non-text filePath before any file is touched.
#include <gtest/gtest.h>

#include <filesystem>

#include <zlib.h>

#include "fake_backend.hpp"
#include "gzip_fixture.hpp"
#include "lib/commands.hpp"
#include "support/utf8.hpp"
#include "vlproj/paths.hpp"
#include "vlproj/vlproj.hpp"

namespace {

namespace fs = std::filesystem;
using shell_test::Outcomes;

// Builds one app per test whose command handler is rollquill::dispatch_command and whose managed
// state holds the message catalogue, then sends page calls through handle_page_call. Each reply is
// collected under a caller-chosen tag in a shared Outcomes. catalogue() loads
// resources/messages.toml once, on first use. std::get throws if that load produced anything but
// Messages, so a broken catalogue fails every test in the file. Calls are usually all sent before
// any is awaited, so the answers come back from background tasks and are found by their tag rather
// than by arrival order.
const vlproj::Messages& catalogue() {
    static const vlproj::Messages messages = [] {
        auto loaded = vlproj::load_messages_from(fs::path(ROLLQUILL_SOURCE_DIR) / "resources/messages.toml");
        return std::get<vlproj::Messages>(loaded);
    }();
    return messages;
}

// Wraps an app built on a FakeBackend with an empty Context. Its only command handler is
// dispatch_command.
struct Router {
    Router() {
        auto backend = std::make_unique<shell_test::FakeBackend>();
        shell::Builder builder;
        builder.invoke_handler(rollquill::dispatch_command);
        shell::Context context;
        // build returns a variant, and std::get throws unless it holds the app, so a failed build
        // stops the test here.
        app = std::move(std::get<std::unique_ptr<shell::App>>(builder.build(std::move(context), std::move(backend))));
        // The commands read the catalogue from managed state. Without this line, get_ui_messages
        // answers "the message catalogue is not loaded", as page_calls_test shows.
        app->manage(catalogue());
    }
    // Both labels are set to "main" so that calls come from the main window. The reply is recorded
    // under tag.
    void call(std::string name, nlohmann::json args, const std::string& tag) {
        shell::PageCall c;
        c.name = std::move(name);
        c.args = std::move(args);
        c.window_label = c.webview_label = "main";
        c.responder = outcomes.responder(tag);
        app->handle_page_call(std::move(c));
    }
    Outcomes outcomes;
    std::unique_ptr<shell::App> app;  // last: its tasks finish before the outcomes go
};

TEST(DispatchCommand, AnswersTheTwoNamesAndRefusesOthers) {
    Router router;
    // Expected reply for get_ui_messages: the catalogue's ui part serialised by the same writer
    // the command uses.
    const std::string ui = vlproj::write_ui_messages(catalogue().ui);
    // Prefix of every filePath refusal; the nlohmann exception text is appended to it unchanged.
    const std::string invalid = "invalid args `filePath` for command `process_vlproj_file`: ";
    struct Case {
        std::string name;
        nlohmann::json args;
        bool ok;
        std::string body;
    };
    // Names match exactly. A change of case, a leading or trailing space, or an empty name each
    // gives "Command <name> not found" with the name quoted verbatim, so the empty name yields two
    // spaces. Extra argument keys are ignored. filePath must be present, spelt with that case, and
    // hold a string.
    const Case cases[] = {
        {"get_ui_messages", nlohmann::json::object(), true, ui},
        {"get_ui_messages", {{"filePath", "/x.vlproj"}, {"any", 1}}, true, ui},
        {"Get_ui_messages", nlohmann::json::object(), false, "Command Get_ui_messages not found"},
        {"GET_UI_MESSAGES", nlohmann::json::object(), false, "Command GET_UI_MESSAGES not found"},
        {"process_vlproj_file ", {{"filePath", "/x.vlproj"}}, false, "Command process_vlproj_file  not found"},
        {" get_ui_messages", nlohmann::json::object(), false, "Command  get_ui_messages not found"},
        {"", nlohmann::json::object(), false, "Command  not found"},
        {"process_vlproj_file", nlohmann::json::object(), false,
         invalid + "[json.exception.out_of_range.403] key 'filePath' not found"},
        {"process_vlproj_file", {{"filepath", "/x.vlproj"}}, false,
         invalid + "[json.exception.out_of_range.403] key 'filePath' not found"},
        {"process_vlproj_file", {{"filePath", 5}}, false,
         invalid + "[json.exception.type_error.302] type must be string, but is number"},
        {"process_vlproj_file", {{"filePath", nullptr}}, false,
         invalid + "[json.exception.type_error.302] type must be string, but is null"},
        {"process_vlproj_file", {{"filePath", {"/x.vlproj"}}}, false,
         invalid + "[json.exception.type_error.302] type must be string, but is array"},
    };
    // Every call is dispatched before any is awaited; the case index serves as its tag.
    for (std::size_t i = 0; i < std::size(cases); ++i) router.call(cases[i].name, cases[i].args, std::to_string(i));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const shell::CallOutcome outcome = router.outcomes.wait(std::to_string(i));
        // Streaming the name and args identifies which case failed.
        EXPECT_EQ(outcome.ok, cases[i].ok) << cases[i].name << " " << cases[i].args;
        EXPECT_EQ(outcome.body, cases[i].body) << cases[i].name << " " << cases[i].args;
    }
}

// A well-formed call for a file that does not exist is answered, not refused. The JSON reply
// carries status "error" and no output_path.
TEST(DispatchCommand, AMissingFileIsAnErrorReplyNotARefusal) {
    const fixture::TempDir dir("lib");
    Router router;
    const std::string path = (dir.path() / "gone.vlproj").string();
    router.call("process_vlproj_file", {{"filePath", path}}, "gone");
    const shell::CallOutcome outcome = router.outcomes.wait("gone");
    ASSERT_TRUE(outcome.ok) << outcome.body;
    const auto reply = nlohmann::json::parse(outcome.body);
    EXPECT_EQ(reply.at("status"), "error");
    // Checks the raw text as well as the parsed reply, so status must be the first key in the
    // serialised object.
    EXPECT_TRUE(outcome.body.starts_with(R"({"status":"error")"));
    EXPECT_FALSE(reply.contains("output_path"));
}

// Calls dispatch_command directly. It returns false for a name it does not know and never touches
// the responder, which leaves the answer to the shell.
TEST(DispatchCommand, OtherNamesAreLeftUnansweredForTheShell) {
    Router router;
    Outcomes own;
    shell::PageCall c;
    c.name = "get_ui_messages_";
    c.responder = own.responder("x");
    EXPECT_FALSE(rollquill::dispatch_command(*router.app, std::move(c)));
    EXPECT_EQ(own.count(), 0u);
}

TEST(DispatchCommand, CallsInFlightAreAnsweredAsTheyFinish) {
    const fixture::TempDir dir("lib");
    // A large project keeps the first call on its worker for a while; the
    // second one, for a missing file, is answered meanwhile.
    const fs::path slow_input = dir.path() / "slow.vlproj";
    // Repeats Clip lines until the text reaches 64,000,000 bytes, so that processing takes long
    // enough for the second call to overtake it.
    std::string text = "<Project Version=\"44\">\n";
    for (unsigned i = 0; text.size() < 64'000'000; ++i)
        text += "<Clip Id=\"" + std::to_string(i * 2654435761u) + "\" Version=\"44\"/>\n";
    text += "</Project>\n";
    // Mode "wb1" writes gzip at the fastest compression level, which keeps fixture setup short for
    // this much text.
    gzFile out = gzopen(slow_input.string().c_str(), "wb1");
    ASSERT_NE(out, nullptr);
    // gzwrite returns the count of uncompressed bytes written. The unsigned and int casts are
    // sound because 64 MB fits both types.
    ASSERT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    ASSERT_EQ(gzclose(out), Z_OK);
    Router router;
    router.call("process_vlproj_file", {{"filePath", slow_input.string()}}, "slow");
    router.call("process_vlproj_file", {{"filePath", (dir.path() / "gone.vlproj").string()}}, "fast");
    // The missing-file call finishes while the large one is still running, so only "fast" has been
    // answered at this point.
    EXPECT_TRUE(router.outcomes.wait("fast").ok);
    EXPECT_EQ(router.outcomes.order(), std::vector<std::string>{"fast"});
    const shell::CallOutcome slow = router.outcomes.wait("slow");
    EXPECT_TRUE(slow.ok);
    // The large project is processed successfully, and its reply reports status "fixed".
    EXPECT_EQ(nlohmann::json::parse(slow.body).at("status"), "fixed") << slow.body;
    EXPECT_EQ(router.outcomes.order(), (std::vector<std::string>{"fast", "slow"}));
}

#ifndef _WIN32
// Linux file names are bytes; Windows names are UTF-16 and always reach us as text.
TEST(DispatchCommand, NamesThatAreNotUtf8TravelEscapedAndShowReplacementCharacters) {
    const fixture::TempDir dir("lib");
    // The byte \xff makes the folder name invalid as UTF-8.
    const fs::path folder = dir.path() / "d\xff";
    fs::create_directories(folder);
    const std::string project = "<Project Version=\"44\"></Project>";
    gzFile out = gzopen((folder / "n\xff.vlproj").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    gzwrite(out, project.data(), static_cast<unsigned>(project.size()));
    ASSERT_EQ(gzclose(out), Z_OK);

    Router router;
    // A raw byte path cannot travel as JSON text, so it is sent through escape_path_bytes and
    // decoded again by the command.
    router.call("process_vlproj_file", {{"filePath", support::escape_path_bytes((folder / "n\xff.vlproj").string())}}, "odd");
    const shell::CallOutcome outcome = router.outcomes.wait("odd");
    ASSERT_TRUE(outcome.ok) << outcome.body;
    const auto reply = nlohmann::json::parse(outcome.body);
    ASSERT_EQ(reply.at("status"), "fixed") << reply;
    // The fixed output is written beside the input, under the fixed name project_fixed.vlproj.
    const std::string written = (folder / "project_fixed.vlproj").string();
    EXPECT_TRUE(fs::exists(written));
    // output_path comes back escaped in the same way, so the page can send it on unchanged.
    EXPECT_EQ(reply.at("output_path"), support::escape_path_bytes(written));
    // The message is the catalogue's success.fixed text, then ": ", then the path rendered by
    // path_text.
    EXPECT_EQ(reply.at("message"), catalogue().success.fixed + ": " + vlproj::path_text(written));
    // In the readable message, the folder's invalid byte appears as the byte sequence searched for
    // here, not as the raw byte.
    EXPECT_NE(reply.at("message").get<std::string>().find("d\xef\xbf\xbd/project_fixed.vlproj"), std::string::npos);
}
#endif

}  // namespace
