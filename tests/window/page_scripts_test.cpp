// The scripts put into every page turn alert and confirm into native message
// boxes and hand outside links to the system's handler, through the bridge.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "gzip_fixture.hpp"
#include "harness.hpp"

namespace rollquill::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The visible message box of the window, if one is shown.
GtkMessageDialog* shown_message_box() {
    GtkMessageDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_MESSAGE_DIALOG(item->data);
    g_list_free(windows);
    return found;
}

std::string text_of(GtkMessageDialog* box) {
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

TEST(PageScripts, alert_and_confirm_show_message_boxes_and_resolve_with_the_answer) {
    AppHarness harness;
    ASSERT_TRUE(harness.wait_for_page());
    const struct {
        const char* call;
        const char* text;
        GtkResponseType response;
        const char* outcome;
    } cases[] = {
        {"confirm('Go on?')", "Go on?", GTK_RESPONSE_OK, "true"},
        {"confirm('Really?')", "Really?", GTK_RESPONSE_CANCEL, "false"},
        {"alert('Done.')", "Done.", GTK_RESPONSE_OK, "null"},
    };
    for (const auto& c : cases) {
        harness.eval(std::string("window.__answer = undefined; window.") + c.call +
                     ".then((v) => window.__answer = JSON.stringify(v ?? null)); 0");
        ASSERT_TRUE(harness.pump_until([] { return shown_message_box() != nullptr; })) << c.call;
        GtkMessageDialog* box = shown_message_box();
        EXPECT_EQ(text_of(box), c.text);
        gtk_dialog_response(GTK_DIALOG(box), c.response);
        ASSERT_TRUE(harness.pump_until([&] { return harness.eval("window.__answer !== undefined") == "true"; }))
            << c.call;
        EXPECT_EQ(json::parse(harness.eval("window.__answer")).get<std::string>(), c.outcome) << c.call;
    }
}

TEST(PageScripts, a_link_that_opens_outside_goes_to_the_default_handler_and_others_do_not) {
    // A stand-in browser for https links, known only to this process.
    const fixture::TempDir temp("links");
    const fs::path& home = temp.path();
    fs::create_directories(home / "data" / "applications");
    fs::create_directories(home / "config");
    const fs::path opened = home / "opened";
    std::ofstream(home / "data" / "applications" / "rollquill-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nMimeType=x-scheme-handler/https;\n"
        << "Exec=sh -c 'printf %s \"$1\" >> " << opened.string() << "; echo >> " << opened.string() << "' sh %u\n";
    std::ofstream(home / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=rollquill-test-browser.desktop\n";
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);

    AppHarness harness;
    ASSERT_TRUE(harness.wait_for_page());
    // Links that stay (no new window asked for, or a scheme the handler
    // does not take) come first; only the last one leaves.
    harness.eval(
        "for (const [href, target] of [['https://example.invalid/same-window', ''],"
        " ['ftp://example.invalid/other-scheme', '_blank'], ['https://example.invalid/new-window', '_blank']]) {"
        "  const link = document.createElement('a'); link.href = href; link.target = target;"
        "  link.addEventListener('click', (event) => event.preventDefault());"  // the view stays where it is
        "  document.body.append(link); link.click(); link.remove();"
        "} 0");
    const auto read_opened = [&] {
        std::ifstream in(opened);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(harness.pump_until([&] { return !read_opened().empty(); }, 20000));
    harness.pump_for(300);
    EXPECT_EQ(read_opened(), "https://example.invalid/new-window\n");
}

}  // namespace
}  // namespace rollquill::testing
