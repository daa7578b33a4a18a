// Runs the window tests: GTK is initialised once, under the display and
// session bus that the wrapper started.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) && !gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "no display: run these tests through run-under-xvfb\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
