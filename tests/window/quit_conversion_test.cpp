// Quit in the real window while a large project converts leaves no copy under its name, and the next start converts it.

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "harness.hpp"

namespace rollquill::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* title = "Velmora 12 Rollquill";

// A version-44 project that takes the program, held to one core, seconds to convert.
std::string large_project() {
    std::mt19937 random(3);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project Version=\"44\" Name=\"long\">\n";
    char line[128];
    while (text.size() < 150'000'000) {
        const unsigned r = random();
        text.append(line, std::snprintf(line, sizeof line, "<Clip Id=\"%u\" Version=\"44\" Start=\"%u.%03u\"/>\n", r,
                                        r % 9973, r % 1000));
    }
    return text + "</Project>\n";
}

class QuitDuringConversion : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rollquill-quit-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        document = large_project();
        ASSERT_TRUE(write_gzip(dir / "long.vlproj", document, 1));
        // From here on, the copy's expected text.
        for (auto at = document.find("Version=\"44\""); at != std::string::npos;
             at = document.find("Version=\"44\"", at + 12))
            document[at + 10] = '3';
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts the program, drags the project onto its window with a real
    // drag, runs `then` (with $pid set) and quits with Ctrl+Q; prints what
    // the script saw, ending in the exit code.
    std::string drop_then_quit(const std::string& then) {
        const std::string input = (dir / "long.vlproj").string();
        std::string script =
            "taskset -c 0 '" + helper_path("rollquill") + "' 2>/dev/null & pid=$!\n"
            "wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^" + title + "$' | head -1)\n"
            "[ -n \"$wid\" ] || { kill $pid; echo nowindow; exit; }\n"
            "sleep 1\n"
            "'" + helper_path("drag_source") + "' 900 100 '" + input + "' & source=$!\n"
            "timeout 30 xdotool search --sync --onlyvisible --name '^drag source$' >/dev/null\n"
            "sleep 0.3\n"
            "for step in 'mousemove --sync 1000 150' 'mousedown 1' 'mousemove 1010 160' 'mousemove 1030 170'"
            " 'mousemove 600 300' 'mousemove 400 300' 'mousemove 410 310' 'mouseup 1'; do\n"
            "  xdotool $step; sleep 0.15\n"
            "done\n" +
            then +
            "xdotool windowfocus --sync $wid; xdotool key --clearmodifiers ctrl+q\n"
            "for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
            "kill $source 2>/dev/null\n"
            "kill -0 $pid 2>/dev/null && { kill -9 $pid; echo hung; exit; }\n"
            "wait $pid; echo $?\n";
        const fs::path file = dir / "drive.sh";
        std::ofstream(file) << script;
        std::string out;
        if (FILE* pipe = popen(("bash '" + file.string() + "'").c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }

    fs::path dir;
    std::string document;
};

TEST_F(QuitDuringConversion, leaves_no_copy_and_the_next_start_converts) {
    const fs::path copy = dir / "long_fixed.vlproj";
    // Quit once the copy is being written: an unnamed file is open in the program.
    const std::string quitted = drop_then_quit(
        "for i in $(seq 200); do ls -l /proc/$pid/fd 2>/dev/null | grep -q '(deleted)' && { echo writing; break; }; "
        "sleep 0.05; done\n");
    EXPECT_NE(quitted.find("writing"), std::string::npos) << quitted;
    EXPECT_TRUE(quitted.ends_with("\n0\n")) << quitted;
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy))) << quitted;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "the input and the script";

    // Started again, the program converts the same file; quit once the copy is there.
    const std::string converted = drop_then_quit(
        "for i in $(seq 600); do [ -e '" + copy.string() + "' ] && { echo converted; break; }; sleep 0.1; done\n");
    EXPECT_NE(converted.find("converted"), std::string::npos) << converted;
    gzFile in = gzopen(copy.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string piece(1 << 20, '\0');
    std::size_t at = 0;
    for (int n; (n = gzread(in, piece.data(), static_cast<unsigned>(piece.size()))) > 0; at += n)
        if (document.compare(at, n, piece, 0, n) != 0) {
            ADD_FAILURE() << "the copy differs within bytes " << at << " to " << at + n;
            break;
        }
    gzclose(in);
    EXPECT_EQ(at, document.size());
}

}  // namespace
}  // namespace rollquill::testing
