// The executable's ways to end: Quit and a real window close end it with 0,
// a catalogue that cannot be loaded or a missing display with 101 and a
// report on the error stream; and the running window is not blank.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.hpp"
#include "vlproj/messages.hpp"

namespace rollquill::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* title = "Velmora 12 Rollquill";

// Runs a bash script; its standard output.
std::string bash(const std::string& script) {
    const fs::path file = fs::temp_directory_path() / ("rollquill-script-" + std::to_string(getpid()) + ".sh");
    std::ofstream(file) << "set -u\n" << script;
    std::string out;
    if (FILE* pipe = popen(("bash " + file.string()).c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    fs::remove(file);
    return out;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rollquill-process-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A copy of the program in `dir`, with the catalogue beside it unless told otherwise.
    std::string install(bool with_catalogue = true) {
        fs::copy_file(helper_path("rollquill"), dir / "rollquill");
        if (with_catalogue) {
            fs::create_directories(dir / "resources");
            fs::copy_file(fs::path(helper_path("resources")) / "messages.toml", dir / "resources" / "messages.toml");
        }
        return (dir / "rollquill").string();
    }

    // Starts `program` (after `env`, a prefix of the command) with its error
    // stream in dir/err, waits for its window, runs `action` (with $wid set)
    // and returns the exit code.
    int run_with(const std::string& program, const std::string& action, const std::string& env = "") {
        const std::string out = bash(
            env + " '" + program + "' 2>'" + (dir / "err").string() + "' & pid=$!\n"
            "wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^" + title + "$' | head -1)\n"
            "[ -n \"$wid\" ] || { kill $pid; echo nowindow; exit; }\n"
            "sleep 1\n" + action + "\n"
            "for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
            "kill -0 $pid 2>/dev/null && { kill -9 $pid; echo hung; exit; }\n"
            "wait $pid; echo $?\n");
        if (out.find("nowindow") != std::string::npos || out.find("hung") != std::string::npos) {
            ADD_FAILURE() << out << read_file(dir / "err");
            return -1;
        }
        return std::stoi(out);
    }

    // Runs a program that should fail at start-up; its exit code, and
    // whether its window was mapped first.
    int run_failing(const std::string& program, bool& window_shown) {
        const std::string out = bash(
            "'" + helper_path("x11_tool") + "' await-map '" + title + "' 60 > '" + (dir / "watch").string() + "' & watcher=$!\n"
            "for i in $(seq 50); do grep -q watching '" + (dir / "watch").string() + "' && break; sleep 0.1; done\n"
            "timeout 60 '" + program + "' 2>'" + (dir / "err").string() + "'; code=$?\n"
            "sleep 0.5; kill -0 $watcher 2>/dev/null && { kill $watcher; shown=no; } || { wait $watcher && shown=yes || shown=no; }\n"
            "echo $code $shown\n");
        window_shown = out.find("yes") != std::string::npos;
        return std::stoi(out);
    }

    fs::path dir;
};

TEST_F(ProcessTest, quit_by_ctrl_q_ends_with_0_and_writes_nothing_but_the_web_views_own_folders) {
    const fs::path home = dir / "home";
    fs::create_directories(home);
    EXPECT_EQ(run_with(helper_path("rollquill"), "xdotool windowfocus --sync $wid; xdotool key --clearmodifiers ctrl+q",
                       "env -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME HOME='" + home.string() + "'"),
              0);
    EXPECT_EQ(read_file(dir / "err"), "");
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().parent_path() == home / ".cache" || entry.path().parent_path() == home / ".local" / "share")
            written.push_back(entry.path().filename().string());
    for (const std::string& name : written) EXPECT_EQ(name, "com.torvane.rollquill");
}

TEST_F(ProcessTest, closing_the_window_ends_with_0_and_writes_nothing) {
    EXPECT_EQ(run_with(helper_path("rollquill"), "'" + helper_path("x11_tool") + "' close $wid"), 0);
    EXPECT_EQ(read_file(dir / "err"), "");
}

TEST_F(ProcessTest, a_missing_or_broken_catalogue_shows_the_window_then_ends_with_101) {
    const std::string program = install();
    const fs::path catalogue = dir / "resources" / "messages.toml";
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    for (const Case& c : {Case{"missing", [&] { fs::remove(catalogue); }},
                          Case{"broken", [&] { std::ofstream(catalogue) << "[errors\nfile_not_exists = 1\n"; }}}) {
        SCOPED_TRACE(c.name);
        c.spoil();
        const auto loaded = vlproj::load_messages_from(catalogue);
        ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
        bool shown = false;
        EXPECT_EQ(run_failing(program, shown), 101);
        EXPECT_TRUE(shown);
        EXPECT_EQ(read_file(dir / "err"), "Failed to setup app: error encountered during setup hook: " +
                                              std::get<std::string>(loaded) + "\n");
    }
}

TEST_F(ProcessTest, without_a_display_start_up_ends_with_101_and_a_report) {
    const std::string out = bash("env -u DISPLAY -u WAYLAND_DISPLAY '" + helper_path("rollquill") + "' 2>'" +
                                 (dir / "err").string() + "'; echo $?");
    EXPECT_EQ(std::stoi(out), 101);
    EXPECT_EQ(read_file(dir / "err"), "error while running the application: failed to initialize GTK: cannot open the display\n");
}

TEST_F(ProcessTest, the_running_window_shows_the_page) {
    const fs::path shot = fs::path(helper_path("")).parent_path() / "test-output" / "window.png";
    fs::create_directories(shot.parent_path());
    // The page has drawn once the window holds more than the menu bar's few colours.
    const std::string action =
        "for i in $(seq 40); do import -window $wid '" + shot.string() + "';"
        " [ \"$(convert '" + shot.string() + "' -format %k info:)\" -gt 300 ] && break; sleep 0.5; done\n"
        "convert '" + shot.string() + "' -format '%k %w %h' info: > '" + (dir / "shot").string() + "'\n"
        "xdotool windowfocus --sync $wid; xdotool key --clearmodifiers ctrl+q";
    EXPECT_EQ(run_with(helper_path("rollquill"), action), 0);
    unsigned colours = 0, width = 0, height = 0;
    std::istringstream(read_file(dir / "shot")) >> colours >> width >> height;
    EXPECT_GT(colours, 300u) << "blank window, see " << shot;
    EXPECT_EQ(width, 800u);
    EXPECT_GT(height, 600u);  // the page area and the menu bar above it
}

}  // namespace
}  // namespace rollquill::testing
