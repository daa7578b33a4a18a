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

// The leave between the last motion and the drop is held back, and the drop cancels it; the drop
// carries the paths from the data that follows it.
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
    // Only enter, over and drop: the held-back leave never fired.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, DragEvent::Kind::enter);
    EXPECT_EQ(seen[0].paths, std::vector<std::string>{"/a.vlproj"});
    EXPECT_EQ(seen[1].kind, DragEvent::Kind::over);
    EXPECT_EQ(seen[1].x, 11);
    EXPECT_EQ(seen[2].kind, DragEvent::Kind::drop);
    EXPECT_EQ(seen[2].paths, (std::vector<std::string>{"/a.vlproj", "/b c.vlproj"}));
    EXPECT_EQ(seen[2].y, 22);
}

// An empty path list still gives an enter; the leave is reported once its delay has passed in the
// main loop, and a later motion starts a fresh drag.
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

TEST(DragController, a_leave_from_the_site_the_drag_moved_away_from_is_no_leave) {
    std::vector<DragEvent::Kind> seen;
    shell::gtk::DragController drag([&](const DragEvent& e) { seen.push_back(e.kind); });
    // view and bar are used only for their distinct addresses, as identities of the two drop
    // sites.
    const int view = 0, bar = 0;
    drag.motion(1, 1, &view);
    drag.data({"/x"});
    drag.motion(1, -5, &bar);  // GTK tells the view it was left after the bar's motion
    // The drag last moved over the bar, so this leave from the view is ignored; likewise
    // leave(&bar) after the move back onto the view.
    drag.leave(&view);
    drag.motion(1, 4, &view);
    drag.leave(&bar);
    const auto settle = [] {
        const gint64 until = g_get_monotonic_time() + 200 * 1000;
        while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
    };
    settle();
    // enter from the first motion, then one over for the bar and one for the return to the view.
    EXPECT_EQ(seen, (std::vector<DragEvent::Kind>{DragEvent::Kind::enter, DragEvent::Kind::over, DragEvent::Kind::over}));
    // The view was the last site moved over, so its leave counts.
    drag.leave(&view);  // out of the window
    settle();
    EXPECT_EQ(seen.back(), DragEvent::Kind::leave);
}

// Only file URIs are kept, percent-decoded to raw bytes: %20 becomes a space and %C3%BC the two
// bytes C3 BC.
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
    // True when the last distinct recorded event is drag-drop.
    bool dropped() { return !names().empty() && names().back() == "drag-drop"; }
    // Collapses runs of the same event, so enter, over, over, drop becomes enter, over, drop.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const json& e : harness.recorded())
            if (out.empty() || out.back() != e["event"]) out.push_back(e["event"]);
        return out;
    }
    // A point on the menu bar, right of its menus, in screen coordinates.
    std::pair<int, int> menu_bar_point() {
        GtkWidget* bar = nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(harness.window()))));
        for (GList* child = children; child; child = child->next)
            if (GTK_IS_MENU_BAR(child->data)) bar = GTK_WIDGET(child->data);
        g_list_free(children);
        // No menu bar gives {-1, -1}, which the test's y >= 0 check rejects.
        if (!bar) return {-1, -1};
        GtkAllocation area;
        gtk_widget_get_allocation(bar, &area);
        gint x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(harness.window())), &x, &y);
        // Window origin plus the bar's allocation: 40 px left of its right edge, halfway down.
        return {x + area.x + area.width - 40, y + area.y + area.height / 2};
    }
    std::string drop_zone_view() {
        // Returns the JSON text of the view, "null" when the page has no drop zone.
        return harness.eval("document.querySelector('[data-testid=drop-zone]')?.dataset.view ?? null");
    }
    AppHarness harness;
};

// enter carries the paths and the first position, over only a position, and drop its own path
// list, with the non-project file kept.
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

// A space and non-ASCII UTF-8 bytes in the names; both paths must arrive unchanged, already in the
// enter.
TEST_F(DragToPage, a_real_drag_of_two_files_arrives_as_enter_over_and_drop) {
    const auto dir = std::filesystem::temp_directory_path() / ("rollquill-drag-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string spaced = (dir / "with space.vlproj").string();
    const std::string accented = (dir / "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.vlproj").string();
    std::ofstream(spaced) << "x";
    std::ofstream(accented) << "x";

    harness.drag_files({spaced, accented}, {{600, 300}, {400, 300}, {410, 310}}, [&] { return dropped(); });

    const json events = harness.recorded();
    ASSERT_EQ(names(), (std::vector<std::string>{"drag-enter", "drag-over", "drag-drop"})) << events;
    EXPECT_EQ(events.back()["payload"]["paths"], (json{spaced, accented}));
    EXPECT_EQ(events.front()["payload"]["paths"], (json{spaced, accented}));
    // The page is still its own index: the drop did not navigate the web view.
    EXPECT_EQ(harness.eval("location.href"), "\"rollquill://localhost/index.html\"");
    std::filesystem::remove_all(dir);
}

// The drag moves onto the bar, along it, back into the view and is released on the bar.
TEST_F(DragToPage, the_menu_bar_counts_as_the_page_for_a_drag_and_its_drop) {
    const auto dir = std::filesystem::temp_directory_path() / ("rollquill-bar-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "notes.txt").string();
    std::ofstream(file) << "x";
    const auto [bar_x, bar_y] = menu_bar_point();
    ASSERT_GE(bar_y, 0);
    std::vector<std::string> views;  // the drop zone's view at each point
    const bool ran = harness.drag_files(
        {file}, {{600, 300}, {400, 300}, {bar_x, bar_y}, {bar_x - 20, bar_y}, {400, 300}, {bar_x - 40, bar_y}},
        [&] { return dropped(); },
        [&](std::size_t) {
            // Waiting twice the leave delay after each point lets any held-back leave fire before
            // the view is read.
            harness.pump_for(2 * shell::gtk::DragController::leave_delay_ms);
            views.push_back(drop_zone_view());
        });
    EXPECT_TRUE(ran);

    const json events = harness.recorded();
    // Crossing onto the bar and back is no leave, and the release on the bar is the drop.
    ASSERT_EQ(names(), (std::vector<std::string>{"drag-enter", "drag-over", "drag-drop"})) << events;
    EXPECT_EQ(events.back()["payload"]["paths"], json{file});
    // Drop positions are relative to the view, so a release on the bar gives a negative y.
    EXPECT_LT(events.back()["payload"]["position"]["y"].get<double>(), 0) << events.back();
    EXPECT_EQ(std::vector<std::string>(views.begin() + 1, views.end()), std::vector<std::string>(5, "\"dragging\""));
    // The page took the drop: the one text file is refused with its notice.
    EXPECT_TRUE(harness.pump_until([&] { return harness.eval("document.querySelectorAll('[data-notice]').length") == "1"; }));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rollquill::testing
