// The menu bar's items and their accelerators become the page events
// "menu-open" and "menu-about" with a null payload.

#include <gtest/gtest.h>

#include "harness.hpp"
#include "lib/setup.hpp"

namespace rollquill::testing {
namespace {

// Searches depth-first in child order and returns the first item whose label equals text exactly,
// so "Open" does not find "Open...". An item's own submenu is searched before its siblings.
GtkMenuItem* find_item(GtkWidget* widget, const std::string& text) {
    if (GTK_IS_MENU_ITEM(widget)) {
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
        if (label && text == label) return GTK_MENU_ITEM(widget);
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)))
            if (GtkMenuItem* found = find_item(submenu, text)) return found;
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        GtkMenuItem* found = nullptr;
        for (GList* child = children; child && !found; child = child->next) found = find_item(GTK_WIDGET(child->data), text);
        // Only the list is freed; the children it points to are not released here.
        g_list_free(children);
        return found;
    }
    return nullptr;
}

// Looks only at menu bars that are direct children of widget. Each top item's label is followed by
// its submenu entries, indented two spaces, with separators as "  ---". Each top item is expected
// to have a submenu, and each entry a label.
std::vector<std::string> menu_layout(GtkWidget* widget) {
    std::vector<std::string> layout;
    GList* tops = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* top = tops; top; top = top->next) {
        if (GTK_IS_MENU_BAR(top->data)) {
            GList* menus = gtk_container_get_children(GTK_CONTAINER(top->data));
            for (GList* menu = menus; menu; menu = menu->next) {
                layout.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(menu->data)));
                GList* items = gtk_container_get_children(GTK_CONTAINER(gtk_menu_item_get_submenu(GTK_MENU_ITEM(menu->data))));
                for (GList* item = items; item; item = item->next)
                    layout.push_back(GTK_IS_SEPARATOR_MENU_ITEM(item->data) ? "  ---"
                                                                           : std::string("  ") + gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)));
                g_list_free(items);
            }
            g_list_free(menus);
        }
    }
    g_list_free(tops);
    return layout;
}

class MenuTest : public ::testing::Test {
protected:
    // Both menu events are subscribed before each test body runs, so every later emission lands in
    // window.__recorded.
    void SetUp() override {
        ASSERT_EQ(harness.fatal, "");
        ASSERT_TRUE(harness.wait_for_page());
        ASSERT_TRUE(harness.record("menu-open"));
        ASSERT_TRUE(harness.record("menu-about"));
    }
    // The window's single child, which holds the menu bar and the web view.
    GtkWidget* box() { return gtk_bin_get_child(GTK_BIN(harness.window())); }
    // Waits for at least n events, not exactly n; tests that need an exact count check the size
    // afterwards.
    bool wait_for_events(std::size_t n) {
        return harness.pump_until([&] { return harness.recorded().size() >= n; }, 15000);
    }
    AppHarness harness;
};

TEST_F(MenuTest, the_menu_bar_holds_file_and_help_in_order_above_an_800_by_600_page) {
    EXPECT_EQ(menu_layout(box()), (std::vector<std::string>{"File", "  Open...", "  ---", "  Quit", "Help", "  About"}));
    GtkAllocation page;
    gtk_widget_get_allocation(GTK_WIDGET(harness.view()), &page);
    EXPECT_EQ(page.width, 800);
    EXPECT_EQ(page.height, 600);
    EXPECT_TRUE(gtk_window_get_resizable(harness.window()));
}

TEST_F(MenuTest, choosing_open_and_about_emits_their_events_with_null_payloads) {
    // Each activation records its own event, and the assertions expect the order of activation:
    // About, About, Open.
    gtk_menu_item_activate(find_item(box(), "About"));
    gtk_menu_item_activate(find_item(box(), "About"));
    gtk_menu_item_activate(find_item(box(), "Open..."));
    ASSERT_TRUE(wait_for_events(3));
    const auto events = harness.recorded();
    ASSERT_EQ(events.size(), 3u) << events;
    EXPECT_EQ(events[0]["event"], "menu-about");
    EXPECT_EQ(events[1]["event"], "menu-about");
    EXPECT_EQ(events[2]["event"], "menu-open");
    for (const auto& event : events) EXPECT_TRUE(event["payload"].is_null()) << event;
}

TEST_F(MenuTest, unknown_ids_do_nothing_and_ids_are_compared_exactly) {
    // The handler is called directly with near misses in case, spelling and trailing space, plus
    // an empty id. The 300 ms pump gives any wrongly emitted event time to arrive before the count
    // is checked.
    for (const char* id : {"Open", "open ", "ABOUT", ""}) handle_menu_event(harness.app(), shell::MenuEvent{id});
    harness.pump_for(300);
    EXPECT_EQ(harness.recorded().size(), 0u);
}

TEST_F(MenuTest, ctrl_o_typed_in_the_focused_window_emits_menu_open) {
    const std::string window = std::to_string(harness.xid());
    // The window is focused synchronously, by its X id, before the keystroke, so ctrl+o reaches
    // this window. --clearmodifiers keeps held modifiers from changing the key.
    ASSERT_EQ(harness.xdotool({"windowfocus", "--sync", window}), 0);
    ASSERT_EQ(harness.xdotool({"key", "--clearmodifiers", "ctrl+o"}), 0);
    ASSERT_TRUE(wait_for_events(1));
    EXPECT_EQ(harness.recorded()[0]["event"], "menu-open");
}

}  // namespace
}  // namespace rollquill::testing
