// Files dragged onto the window from outside reach the page as the four drag
// notifications with their paths, and never make the web view navigate.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.hpp"
#include "shell/gtk/dnd.hpp"

namespace rollquill::testing {
namespace {

using nlohmann::json;
using shell::gtk::DragEvent;

TEST(DragController, a_leave_right_before_a_drop_is_not_reported) {
    std::vector<DragEvent> seen;
    shell::gtk::DragController drag([&](const DragEvent& e) { seen.push_back(e); });
    EXPECT_TRUE(drag.motion(10, 20));
    drag.data({"/a.vlproj"});
    EXPECT_FALSE(drag.motion(11, 21));
    drag.leave();
    EXPECT_TRUE(drag.drop(12, 22));
    drag.data({"/a.vlproj", "/b c.vlproj"});
    // Let a held-back leave fire, if it were still pending.
    const gint64 until = g_get_monotonic_time() + 200 * 1000;
    while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, DragEvent::Kind::enter);
    EXPECT_EQ(seen[0].paths, std::vector<std::string>{"/a.vlproj"});
    EXPECT_EQ(seen[1].kind, DragEvent::Kind::over);
    EXPECT_EQ(seen[1].x, 11);
    EXPECT_EQ(seen[2].kind, DragEvent::Kind::drop);
    EXPECT_EQ(seen[2].paths, (std::vector<std::string>{"/a.vlproj", "/b c.vlproj"}));
    EXPECT_EQ(seen[2].y, 22);
}

TEST(DragController, a_leave_without_a_drop_is_reported_once_and_a_new_drag_enters_again) {
    std::vector<DragEvent::Kind> seen;
    shell::gtk::DragController drag([&](const DragEvent& e) { seen.push_back(e.kind); });
    drag.motion(1, 1);
    drag.data({});
    drag.leave();
    const gint64 until = g_get_monotonic_time() + 200 * 1000;
    while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(drag.motion(2, 2));
    drag.data({"/x"});
    EXPECT_EQ(seen, (std::vector<DragEvent::Kind>{DragEvent::Kind::enter, DragEvent::Kind::leave, DragEvent::Kind::enter}));
}

TEST(DragController, uris_become_decoded_paths_and_other_uris_are_skipped) {
    const char* uris[] = {"file:///tmp/a%20b.vlproj", "https://example.com/x.vlproj", "file:///tmp/%C3%BC.vlproj", nullptr};
    EXPECT_EQ(shell::gtk::paths_from_uris(uris), (std::vector<std::string>{"/tmp/a b.vlproj", "/tmp/\xC3\xBC.vlproj"}));
}

class DragToPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.wait_for_page());
        const std::string target = R"({"kind":"Window","label":"main"})";
        for (const char* event : {"drag-enter", "drag-over", "drag-drop", "drag-leave"})
            ASSERT_TRUE(harness.record(event, target));
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const json& e : harness.recorded())
            if (out.empty() || out.back() != e["event"]) out.push_back(e["event"]);
        return out;
    }
    AppHarness harness;
};

TEST_F(DragToPage, a_drop_handed_to_the_controller_reaches_the_page_with_its_paths) {
    auto* drag = shell::gtk::drag_controller_of(harness.view());
    ASSERT_NE(drag, nullptr);
    drag->motion(5, 6);
    drag->data({"/tmp/one.vlproj"});
    drag->motion(7, 8);
    drag->drop(9, 10);
    drag->data({"/tmp/one.vlproj", "/tmp/two.txt"});
    ASSERT_TRUE(harness.pump_until([&] { return harness.recorded().size() >= 3; }));
    const json events = harness.recorded();
    EXPECT_EQ(events[0]["event"], "drag-enter");
    EXPECT_EQ(events[0]["payload"], (json{{"paths", {"/tmp/one.vlproj"}}, {"position", {{"x", 5}, {"y", 6}}}}));
    EXPECT_EQ(events[1]["payload"], (json{{"position", {{"x", 7}, {"y", 8}}}}));
    EXPECT_EQ(events[2]["event"], "drag-drop");
    EXPECT_EQ(events[2]["payload"]["paths"], (json{"/tmp/one.vlproj", "/tmp/two.txt"}));
}

TEST_F(DragToPage, a_real_drag_of_two_files_arrives_as_enter_over_and_drop) {
    const auto dir = std::filesystem::temp_directory_path() / ("rollquill-drag-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string spaced = (dir / "with space.vlproj").string();
    const std::string accented = (dir / "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.vlproj").string();
    std::ofstream(spaced) << "x";
    std::ofstream(accented) << "x";

    std::vector<char*> argv;
    std::vector<std::string> args{helper_path("drag_source"), "900", "100", spaced, accented};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GPid source = 0;
    ASSERT_TRUE(g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &source, nullptr));
    ASSERT_EQ(harness.xdotool({"search", "--sync", "--onlyvisible", "--name", "^drag source$"}), 0);
    harness.pump_for(300);

    // One chained xdotool command is too fast for a drag: step it.
    for (std::vector<std::string> step : {std::vector<std::string>{"mousemove", "--sync", "1000", "150"},
                                          {"mousedown", "1"}, {"mousemove", "1010", "160"},
                                          {"mousemove", "1030", "170"}, {"mousemove", "600", "300"},
                                          {"mousemove", "400", "300"}, {"mousemove", "410", "310"}}) {
        ASSERT_EQ(harness.xdotool(step), 0);
        harness.pump_for(150);
    }
    ASSERT_EQ(harness.xdotool({"mouseup", "1"}), 0);
    harness.pump_until([&] { return harness.recorded().size() >= 3 && names().back() == "drag-drop"; }, 15000);
    kill(source, SIGTERM);
    g_spawn_close_pid(source);

    const json events = harness.recorded();
    ASSERT_EQ(names(), (std::vector<std::string>{"drag-enter", "drag-over", "drag-drop"})) << events;
    EXPECT_EQ(events.back()["payload"]["paths"], (json{spaced, accented}));
    EXPECT_EQ(events.front()["payload"]["paths"], (json{spaced, accented}));
    EXPECT_EQ(harness.eval("location.href"), "\"rollquill://localhost/index.html\"");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rollquill::testing
