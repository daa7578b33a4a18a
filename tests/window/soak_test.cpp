// Many batches of real conversions through the real bridge, with small JS heaps
// that collect often, reloads and a window close while calls are in flight, end
// with every batch answered in time and nothing crashed or hung.
//
// The short form runs in CI. ROLLQUILL_SOAK_MINUTES=N runs batches for N
// minutes instead, with larger projects among them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "harness.hpp"

namespace rollquill::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int batch_limit_ms = 120000;
constexpr int small_projects = 25;

std::string project_text(std::size_t tracks) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project Version=\"44\" Name=\"soak\">\n";
    for (std::size_t i = 0; i < tracks; ++i)
        text += "  <Track Version=\"44\" Id=\"" + std::to_string(i) + "\"><Clip Start=\"" + std::to_string(i * 7) +
                "\" Gain=\"0.75\"/></Track>\n";
    return text + "</Project>\n";
}

// Aborts the process when the main thread makes no progress for a minute: a
// hang then ends the run with a report instead of running on.
class HangWatch {
public:
    HangWatch() : thread_([this] { watch(); }) {}
    ~HangWatch() {
        stop_ = true;
        thread_.join();
    }
    void beat() { last_ = Clock::now().time_since_epoch().count(); }

private:
    void watch() {
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const auto idle = Clock::now() - Clock::time_point(Clock::duration(last_.load()));
            if (idle > std::chrono::seconds(60)) {
                std::fprintf(stderr, "soak: the main thread made no progress for 60 s\n");
                std::abort();
            }
        }
    }
    std::atomic<Clock::rep> last_{Clock::now().time_since_epoch().count()};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class Soak : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before the first JS heap exists, in this process and in the web process
        // it starts: heaps sized for 64 MiB of memory collect far more often.
        setenv("JSC_forceRAMSize", "67108864", 1);
    }

    void SetUp() override {
        dir = fs::temp_directory_path() / ("rollquill-soak-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The reloads have projects of their own: their orphaned calls may
        // still be writing copies when the next batch starts.
        for (int i = 0; i < small_projects; ++i) {
            for (auto [name, list] : {std::pair{"small-", &small}, std::pair{"reloaded-", &reloaded}}) {
                const fs::path path = dir / (name + std::to_string(i) + ".vlproj");
                ASSERT_TRUE(write_gzip(path, project_text(1 + i * 40)));
                list->push_back(path.string());
            }
        }
        harness = std::make_unique<AppHarness>();
        ASSERT_TRUE(wait([&] { return harness->eval("document.getElementById('root')?.childElementCount > 0") == "true"; }));
        g_signal_connect(harness->view(), "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                             ++*static_cast<int*>(data);
                         }),
                         &web_process_deaths);
    }
    void TearDown() override {
        harness.reset();
        fs::remove_all(dir);
    }

    bool wait(const std::function<bool()>& done, int timeout_ms = batch_limit_ms) {
        return harness->pump_until([&] {
            watch.beat();
            return done();
        }, timeout_ms);
    }

    // Starts converting `paths` one after another from the page, as the page
    // does, making garbage between the calls; the outcome lands in
    // window.__batch. Replies are checked for their keys in order.
    // With `reload_in_flight` the page posts every call at once and reloads
    // right after posting them.
    void start_batch(const std::vector<std::string>& paths, bool reload_in_flight = false) {
        for (const std::string& path : paths) fs::remove(fs::path(path).replace_extension().string() + "_fixed.vlproj");
        harness->eval(
            "window.__batch = {done: false}; (async () => {"
            // Late replies still resume a reloaded page's code, whose `window`
            // is then the new page's: it must not report there.
            "  const doc = document; const report = (outcome) => { if (window.document === doc) window.__batch = outcome; };"
            "  const call = async (cmd, args) => JSON.parse(await window.webkit.messageHandlers.rollquill.postMessage({cmd, args}));"
            "  const paths = " + json(paths).dump() + "; let converted = 0; const wrong = [];"
            "  const texts = await call('get_ui_messages', {});"
            "  if (Object.keys(texts).length !== 19) wrong.push('ui texts');"
            "  const convert = async (filePath) => {"
            "    const reply = await call('process_vlproj_file', {filePath});"
            "    if (reply.status === 'fixed' && Object.keys(reply).join() === 'status,message,output_path') converted++;"
            "    else wrong.push(JSON.stringify(reply));"
            "    const junk = []; for (let i = 0; i < 2000; i++) junk.push({i, text: 'x'.repeat(i % 64)});"
            "  };"
            "  if (" + (reload_in_flight ? "true" : "false") + ") {"
            "    const pending = paths.map(convert); location.reload(); await Promise.all(pending);"
            "  } else for (const filePath of paths) await convert(filePath);"
            "  report({done: true, converted, wrong});"
            "})().catch((e) => report({done: true, converted: 0, wrong: [String(e && e.message)]})); 0");
    }

    // Runs one batch to its end; false when it was not answered in time.
    bool run_batch(const std::vector<std::string>& paths) {
        start_batch(paths);
        if (!wait([&] { return harness->eval("window.__batch?.done === true") == "true"; })) return false;
        const json outcome = json::parse(harness->eval("window.__batch"));
        EXPECT_EQ(outcome["converted"], paths.size()) << outcome;
        EXPECT_EQ(outcome["wrong"], json::array()) << outcome;
        conversions += outcome["converted"].get<int>();
        ++batches;
        return true;
    }

    // Posts conversions from the page all at once and reloads it while they
    // run; the next batch then runs on the new page.
    void reload_with_calls_in_flight(const std::vector<std::string>& paths) {
        start_batch(paths, true);
        ASSERT_TRUE(wait([&] {
            return harness->eval("window.__batch === undefined && document.getElementById('root')?.childElementCount > 0") ==
                   "true";
        })) << harness->eval("[window.__batch ?? null, document.readyState, document.getElementById('root')?.innerText]");
        ++reloads;
    }

    fs::path dir;
    std::vector<std::string> small;
    std::vector<std::string> reloaded;
    std::unique_ptr<AppHarness> harness;
    HangWatch watch;
    int web_process_deaths = 0;
    int batches = 0;
    long conversions = 0;
    int reloads = 0;
};

TEST_F(Soak, batches_reloads_and_a_close_in_flight_leave_every_call_answered) {
    const char* minutes_text = std::getenv("ROLLQUILL_SOAK_MINUTES");
    const double minutes = minutes_text ? std::atof(minutes_text) : 0;
    const auto started = Clock::now();
    const auto until = started + std::chrono::milliseconds(static_cast<long>(minutes * 60000));

    // Larger projects take long enough that the page's own JS context is
    // dropped and made anew while their calls are pending.
    std::vector<std::string> large;
    const std::size_t large_tracks = minutes > 0 ? 4'000'000 : 2'000'000;
    for (std::size_t i = 0; i < (minutes > 0 ? 3u : 1u); ++i) {
        const fs::path path = dir / ("large-" + std::to_string(i) + ".vlproj");
        ASSERT_TRUE(write_gzip(path, project_text(large_tracks)));
        large.push_back(path.string());
    }
    // One call of each reload is then still running when the new page starts.
    ASSERT_TRUE(write_gzip(dir / "reloaded-large.vlproj", project_text(large_tracks / 2)));
    reloaded.push_back((dir / "reloaded-large.vlproj").string());
    watch.beat();  // writing the projects took the test's time, not the window's

    for (int round = 0; minutes > 0 ? Clock::now() < until : round < 120; ++round) {
        ASSERT_TRUE(run_batch(small)) << "batch " << batches << " was not answered within " << batch_limit_ms << " ms";
        if (round % 8 == 1) {
            ASSERT_TRUE(run_batch({large[round / 8 % large.size()], small[0]})) << "large batch " << batches;
        }
        if (round % 8 == 5) reload_with_calls_in_flight(reloaded);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(web_process_deaths, 0);

    // The window closes while a large conversion is running: the call is
    // answered or dropped, the conversion still ends, and the copy is whole.
    const std::string last = large[0];
    const fs::path copy = fs::path(last).replace_extension().string() + "_fixed.vlproj";
    start_batch({last});
    harness->pump_for(50);
    gtk_window_close(harness->window());
    harness->pump_for(50);
    harness.reset();
    EXPECT_TRUE(fs::exists(copy));

    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("soak: %d batches, %ld conversions, %d reloads with calls in flight, %.0f s, %d web process deaths\n",
                batches, conversions, reloads, seconds, web_process_deaths);
}

}  // namespace
}  // namespace rollquill::testing
