// Project files dropped on the real window are converted one after another: the
// copies land beside the inputs and the page sums the batch up in its notices.

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "harness.hpp"
#include "shell/gtk/dnd.hpp"

namespace rollquill::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A version 44 project; the converted copies are checked for version 43 with no "44" left
// anywhere, and the inputs must still hold exactly this text afterwards.
const std::string project_v44 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Project Version=\"44\" Name=\"song\"><Track Version=\"44\"/></Project>\n";

// Inflates the whole file; a file that cannot be opened yields "<unreadable>", so a missing copy
// fails the comparisons with a visible marker rather than an empty text.
std::string read_gzip(const fs::path& path) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) return "<unreadable>";
    std::string text;
    char buffer[4096];
    int n;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    gzclose(in);
    return text;
}

// Reads the raw bytes, so the broken input can be compared before and after the batch.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DroppedBatch : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rollquill-batch-" + std::to_string(getpid()));
        // Clears leftovers from an earlier run that got the same process id before the three
        // inputs are written.
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(write_gzip(dir / "first.vlproj", project_v44));
        ASSERT_TRUE(write_gzip(dir / "second.vlproj", project_v44));
        // Written plainly, not gzipped, so this is the one input the batch must report as an
        // error.
        std::ofstream(dir / "broken.vlproj") << "this is not a gzip stream";
        // The page must be loaded and its callbacks registered before any drag, or the drop would
        // be started before the page is ready to see it.
        ASSERT_TRUE(harness.wait_for_page());
        // The drop zone has subscribed to the drag notifications and menu-open.
        ASSERT_TRUE(harness.pump_until([&] {
            return harness.eval("Object.keys(window.__rollquill_callbacks ?? {}).length >= 6") == "true";
        }));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Collects the visible notices, leaving out those marked data-exiting, each as its variant,
    // message text and the text of its non-Close button (null when there is none).
    json notices() {
        const std::string text = harness.eval(
            "JSON.stringify(Array.from(document.querySelectorAll('[data-notice]:not([data-exiting])'), (n) => ({"
            "variant: n.dataset.variant, text: n.querySelector('[class*=message]').textContent,"
            "action: n.querySelector('button:not([aria-label=Close])')?.textContent ?? null})))");
        // eval hands the result back JSON-encoded, so JSON.stringify's output arrives as a JSON
        // string and is parsed twice; any other answer, including one that fails to parse, gives
        // an empty array so pump_until keeps waiting.
        const json outer = json::parse(text, nullptr, false);
        return outer.is_string() ? json::parse(outer.get<std::string>()) : json::array();
    }

    fs::path dir;
    AppHarness harness;
};

TEST_F(DroppedBatch, two_projects_and_a_broken_file_give_two_copies_a_summary_and_an_error) {
    const std::string first = (dir / "first.vlproj").string();
    const std::string second = (dir / "second.vlproj").string();
    const std::string broken = (dir / "broken.vlproj").string();
    const std::string broken_bytes = read_bytes(broken);

    // The drop zone must show "dragging" before the drop, so the drop follows an enter the page
    // has seen; the drop's own data list, in the order first, broken, second, is what gets
    // converted.
    auto* drag = shell::gtk::drag_controller_of(harness.view());
    ASSERT_NE(drag, nullptr);
    drag->motion(400, 300);
    drag->data({first});
    ASSERT_TRUE(harness.pump_until([&] {
        return harness.eval("document.querySelector('[data-testid=drop-zone]').dataset.view") == "\"dragging\"";
    }));
    drag->drop(400, 300);
    drag->data({first, broken, second});

    // The long timeout covers three files being processed one after another; the notices are
    // printed if it expires.
    ASSERT_TRUE(harness.pump_until([&] { return notices().size() >= 2; }, 20000)) << notices();
    const json shown = notices();
    // Exactly two notices: one summary counting all three files and one error for the broken file.
    ASSERT_EQ(shown.size(), 2u) << shown;
    EXPECT_EQ(shown[0], (json{{"variant", "positive"},
                              {"text", "3 files processed: 2 converted, 1 error"},
                              {"action", "Show in folder"}}));
    EXPECT_EQ(shown[1]["variant"], "negative");
    EXPECT_EQ(shown[1]["action"], nullptr);
    EXPECT_TRUE(shown[1]["text"].get<std::string>().starts_with("The project file could not be read")) << shown[1];
    EXPECT_EQ(harness.eval("document.querySelector('[data-testid=drop-zone]').dataset.view"), "\"idle\"");

    // Each copy is named after its input's stem with "_fixed" added and lands in the same folder.
    for (const char* copy : {"first_fixed.vlproj", "second_fixed.vlproj"}) {
        const std::string text = read_gzip(dir / copy);
        EXPECT_NE(text.find("<Project Version=\"43\""), std::string::npos) << copy << ": " << text;
        EXPECT_EQ(text.find("\"44\""), std::string::npos) << copy << ": " << text;
    }
    // The failed file gets no copy, and neither input is changed.
    EXPECT_FALSE(fs::exists(dir / "broken_fixed.vlproj"));
    EXPECT_EQ(read_gzip(first), project_v44);
    EXPECT_EQ(read_bytes(broken), broken_bytes);
}

// Both the folder and the file name hold the byte 0xFF, which is never valid UTF-8.
TEST_F(DroppedBatch, a_real_drop_of_a_name_that_is_not_utf8_writes_the_copy_beside_it) {
    const fs::path folder = dir / "d\xff";
    fs::create_directories(folder);
    const std::string input = (folder / "n\xff.vlproj").string();
    ASSERT_TRUE(write_gzip(input, project_v44));

    // Drags through the three screen points and releases, pumping until any notice appears.
    ASSERT_TRUE(harness.drag_files({input}, {{600, 300}, {400, 300}, {410, 310}},
                                   [&] { return !notices().empty(); }));
    const json shown = notices();
    ASSERT_EQ(shown.size(), 1u) << shown;
    // The copy is written into the folder with the raw byte, while the notice names the folder in
    // its shown form, where that byte is replaced by the sequence in shown_copy.
    const std::string copy = (folder / "project_fixed.vlproj").string();
    const std::string shown_copy = (dir / "d\xef\xbf\xbd" / "project_fixed.vlproj").string();
    EXPECT_EQ(shown[0]["variant"], "positive") << shown;
    EXPECT_EQ(shown[0]["text"], "project_fixed.vlproj: Converted copy written: " + shown_copy) << shown;
    EXPECT_NE(read_gzip(copy).find("<Project Version=\"43\""), std::string::npos);
    EXPECT_EQ(read_gzip(input), project_v44);
}

}  // namespace
}  // namespace rollquill::testing
