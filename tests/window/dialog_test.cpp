// The page's file-open dialog is the desktop's own: a cancelled dialog
// answers null, and files chosen in it come back as paths, names that are
// not UTF-8 included.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "harness.hpp"
#include "shell/gtk/dialogs.hpp"
#include "support/utf8.hpp"

namespace rollquill::testing {
namespace {

using nlohmann::json;

TEST(FileFilter, the_extension_pattern_ignores_case) {
    EXPECT_EQ(shell::gtk::case_blind_pattern("vlproj"), "*.[vV][lL][pP][rR][oO][jJ]");
    EXPECT_EQ(shell::gtk::case_blind_pattern("tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.wait_for_page());
        dir = std::filesystem::temp_directory_path() / ("rollquill-dialog-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        for (const char* name : {"first.vlproj", "second.vlproj"}) std::ofstream(dir / name) << "x";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Starts plugin:dialog|open from the page, in `folder` (a path text as
    // the page has it) if given; the answer lands in window.__dialog.
    void open_dialog(const std::string& folder = "") {
        const std::string default_path = folder.empty() ? "" : ", defaultPath: " + json(folder).dump();
        harness.eval(
            "window.__dialog = undefined; window.webkit.messageHandlers.rollquill.postMessage({cmd: 'plugin:dialog|open',"
            " args: {options: {title: 'Choose test files', multiple: true" + default_path + ","
            " filters: [{name: 'Projects', extensions: ['vlproj']}]}}})"
            ".then(v => window.__dialog = {ok: v}, e => window.__dialog = {refused: e.message}); 0");
    }
    std::string dialog_window() {
        harness.xdotool({"search", "--sync", "--onlyvisible", "--name", "^Choose test files$"});
        std::string id;
        std::vector<std::string> argv{"xdotool", "search", "--onlyvisible", "--name", "^Choose test files$"};
        gchar* out = nullptr;
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr, nullptr, nullptr)) {
            id = out;
            g_free(out);
        }
        return id.substr(0, id.find('\n'));
    }
    json answer() {
        harness.pump_until([&] { return harness.eval("window.__dialog !== undefined") == "true"; }, 30000);
        return json::parse(harness.eval("window.__dialog ?? null"));
    }
    // Types `folder` into the location bar, then selects everything it lists.
    void choose_all_in(const std::filesystem::path& folder) {
        const std::string window = dialog_window();
        ASSERT_FALSE(window.empty());
        ASSERT_EQ(harness.xdotool({"windowfocus", "--sync", window}), 0);
        harness.pump_for(500);
        for (std::vector<std::string> step :
             {std::vector<std::string>{"key", "ctrl+l"}, {"type", "--delay", "20", folder.string() + "/"},
              {"key", "Return"}, {"sleep", "0.5"}, {"key", "ctrl+a"}, {"key", "Return"}}) {
            ASSERT_EQ(harness.xdotool(step), 0);
            harness.pump_for(300);
        }
    }
    AppHarness harness;
    std::filesystem::path dir;
};

TEST_F(DialogTest, cancelling_answers_null) {
    open_dialog();
    const std::string window = dialog_window();
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(harness.xdotool({"windowfocus", "--sync", window}), 0);
    harness.pump_for(300);
    ASSERT_EQ(harness.xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(answer(), (json{{"ok", nullptr}}));
}

TEST_F(DialogTest, files_chosen_by_typing_come_back_in_a_list) {
    open_dialog();
    choose_all_in(dir);
    const json reply = answer();
    ASSERT_TRUE(reply.contains("ok")) << reply;
    auto paths = reply["ok"].get<std::vector<std::string>>();
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{(dir / "first.vlproj").string(), (dir / "second.vlproj").string()}));
}

TEST_F(DialogTest, a_name_that_is_not_utf8_comes_back_escaped_and_reaches_its_file) {
    const auto odd = dir / "odd\xfe";
    std::filesystem::create_directories(odd);
    const std::string name = (odd / "n\xff.vlproj").string();
    std::ofstream(name) << "not a project";
    // Opened in the folder, the name is chosen in GTK's list: typed into the
    // location bar, only its shown form could be typed.
    open_dialog(support::escape_path_bytes(odd.string()));
    const std::string window = dialog_window();
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(harness.xdotool({"windowfocus", "--sync", window}), 0);
    harness.pump_for(800);
    for (const char* key : {"ctrl+a", "Return"}) {
        ASSERT_EQ(harness.xdotool({"key", key}), 0);
        harness.pump_for(300);
    }
    const json reply = answer();
    ASSERT_TRUE(reply.contains("ok")) << reply;
    EXPECT_EQ(reply["ok"], json{support::escape_path_bytes(name)});
    // Sent back as it came, the path names the real file: it is read, and is no project.
    const json result = json::parse(harness.invoke("process_vlproj_file", json{{"filePath", reply["ok"][0]}}.dump()));
    EXPECT_EQ(result["status"], "error") << result;
    EXPECT_TRUE(result["message"].get<std::string>().starts_with("The project file could not be read")) << result;
}

}  // namespace
}  // namespace rollquill::testing
