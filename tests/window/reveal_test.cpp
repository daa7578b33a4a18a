// Revealing files asks the desktop's file manager over D-Bus with the files'
// URIs, and fails the page's call when nothing can show them.

#include <gtest/gtest.h>

#include <gio/gio.h>

#include "harness.hpp"

namespace rollquill::testing {
namespace {

// A stand-in org.freedesktop.FileManager1 on the test's own session bus.
class FakeFileManager {
public:
    // Registers a ShowItems handler at /org/freedesktop/FileManager1 on the session bus, then asks
    // for the well-known name; `owned` only turns true once the bus grants the name, so a test
    // must pump the main loop until then before calling.
    FakeFileManager() {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'>"
            "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
            "</interface></node>", nullptr);
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // One table serves every instance, since each handler finds its instance through `data`.
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer data) {
                auto& self = *static_cast<FakeFileManager*>(data);
                if (g_strcmp0(method, "ShowItems") == 0) {
                    GVariantIter* uris = nullptr;
                    const gchar* startup = nullptr;
                    // "as" yields an iterator that must be freed after use, while "&s" borrows the
                    // startup string from `parameters`.
                    g_variant_get(parameters, "(as&s)", &uris, &startup);
                    std::vector<std::string> call;
                    const gchar* uri = nullptr;
                    while (g_variant_iter_next(uris, "&s", &uri)) call.emplace_back(uri);
                    g_variant_iter_free(uris);
                    // Each entry holds the URIs of one ShowItems call, in the order they were
                    // sent.
                    self.calls.push_back(call);
                }
                // Every method, ShowItems or not, gets an empty reply, so the caller is never left
                // waiting.
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr, nullptr, {}};
        object_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable,
                                                    this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        owner_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                                              [](GDBusConnection*, const gchar*, gpointer data) {
                                                  static_cast<FakeFileManager*>(data)->owned = true;
                                              }, nullptr, this, nullptr);
    }
    // Gives up the name first, then removes the object, then drops the connection reference.
    ~FakeFileManager() {
        g_bus_unown_name(owner_);
        g_dbus_connection_unregister_object(bus_, object_);
        g_object_unref(bus_);
    }
    bool owned = false;
    std::vector<std::vector<std::string>> calls;

private:
    GDBusConnection* bus_;
    guint object_, owner_;
};

class RevealTest : public ::testing::Test {
protected:
    // Each test starts only once the page has loaded.
    void SetUp() override { ASSERT_TRUE(harness.wait_for_page()); }
    AppHarness harness;
};

TEST_F(RevealTest, the_file_manager_is_asked_to_show_the_files_by_their_uris) {
    FakeFileManager manager;
    // Waiting for the name makes the reveal call reach this object.
    ASSERT_TRUE(harness.pump_until([&] { return manager.owned; }));
    // A successful call answers "null".
    EXPECT_EQ(harness.invoke("plugin:opener|reveal_item_in_dir",
                             R"({"paths": ["/tmp/a b/one_fixed.vlproj", "/tmp/\u00fc/two#.vlproj",)"
                             R"( "/tmp/d\u0000\u00ff/project_fixed.vlproj"]})"),
              "null");
    // All three paths go out in one call.
    ASSERT_EQ(manager.calls.size(), 1u);
    // The last path names the folder whose name is the byte FF, escaped for the page.
    EXPECT_EQ(manager.calls[0],
              (std::vector<std::string>{"file:///tmp/a%20b/one_fixed.vlproj", "file:///tmp/%C3%BC/two%23.vlproj",
                                        "file:///tmp/d%FF/project_fixed.vlproj"}));
}

TEST_F(RevealTest, without_a_file_manager_or_a_folder_handler_the_call_fails) {
    // With a default folder handler the call could succeed without a file manager, so the test is
    // skipped.
    GAppInfo* handler = g_app_info_get_default_for_type("inode/directory", FALSE);
    if (handler) {
        g_object_unref(handler);
        GTEST_SKIP() << "this desktop opens folders itself";
    }
    const std::string outcome = harness.invoke("plugin:opener|reveal_item_in_dir", R"({"paths": ["/tmp/x.vlproj"]})");
    // rfind at position 0 checks that the outcome begins with "refused: ".
    EXPECT_EQ(outcome.rfind("refused: ", 0), 0u) << outcome;
}

}  // namespace
}  // namespace rollquill::testing
