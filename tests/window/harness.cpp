/*
 * Starts the real application in this process with a GTK backend and lets tests drive it by
 * pumping the default GLib main context. Every wait goes through pump_until, which iterates the
 * context until a predicate holds or a monotonic deadline passes. eval, call, run_pumping and
 * drag_files each start async work whose callback writes into a stack-local struct, then pump
 * until its done flag is set. invoke and record build page scripts on top of call that post to the
 * rollquill message handler, and recorded reads back what record's callbacks pushed into
 * window.__recorded. backend_ is borrowed from the backend owned by app_, so it is only usable
 * while app_ lives.
 */
#include "harness.hpp"

#include <gdk/gdkx.h>
#include <zlib.h>

#include <csignal>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "lib/context.hpp"
#include "lib/startup.hpp"
#include "support/platform.hpp"

namespace rollquill::testing {

// The raw backend pointer is taken before the unique_ptr is moved into build. build yields either
// an error string, which throws here so no harness has a null app_, or the app. A failing ready
// step is kept in fatal instead of thrown, so tests can assert on it.
AppHarness::AppHarness() {
    auto backend = std::make_unique<shell::gtk::GtkBackend>();
    backend_ = backend.get();
    auto built = assemble_application().build(build_generated_context(), std::move(backend));
    if (auto* error = std::get_if<std::string>(&built)) throw std::runtime_error(*error);
    app_ = std::move(std::get<std::unique_ptr<shell::App>>(built));
    if (auto error = app_->on_ready()) fatal = *error;
}

AppHarness::~AppHarness() {
    // The app is destroyed first, then the context runs for 50 ms so sources queued by that
    // teardown get a chance to run before the next harness starts.
    app_.reset();
    pump_for(50);
}

WebKitWebView* AppHarness::view() const { return backend_->web_view("main"); }
GtkWindow* AppHarness::window() const { return backend_->window("main"); }

unsigned long AppHarness::xid() const {
    // The window must already be realized for gtk_widget_get_window to give a GdkWindow, and the
    // X11 call needs an X display.
    return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window())));
}

bool AppHarness::pump_until(const std::function<bool()>& done, int timeout_ms) {
    // g_get_monotonic_time counts microseconds, so the default of 30000 ms adds 30,000,000 to the
    // current time.
    const gint64 deadline = g_get_monotonic_time() + gint64(timeout_ms) * 1000;
    // A ticking source so that the blocking iteration honours the deadline.
    const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // The predicate is tested once before any iteration, so a condition that already holds returns
    // true at once, even with a timeout of 0.
    bool held = done();
    while (!held && g_get_monotonic_time() < deadline) {
        // The deadline is only checked between passes, so a wait can run past it by one dispatch.
        // A predicate that calls eval pumps the same context again from inside this loop.
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    // The tick source is removed on both outcomes, so no ticking sources pile up across calls.
    g_source_remove(tick);
    return held;
}

void AppHarness::pump_for(int ms) {
    // The predicate never holds, so this always runs until the deadline; the false result is
    // dropped.
    pump_until([] { return false; }, ms);
}

bool AppHarness::wait_for_page() {
    // Before #root exists the optional chain gives undefined, and undefined > 0 is false, so eval
    // returns "false" rather than an error.
    return pump_until([this] { return eval("document.getElementById('root')?.childElementCount > 0") == "true"; });
}

namespace {

// Lives on the caller's stack and is shared with the async callback, which sets done only after
// result is filled in.
struct Pending {
    bool done = false;
    std::string result;
};

// Gives compact JSON text (indent 0). A null value, or a null from jsc_value_to_json, becomes
// "undefined".
std::string value_text(JSCValue* value) {
    if (!value) return "undefined";
    char* json = jsc_value_to_json(value, 0);
    std::string text = json ? json : "undefined";
    g_free(json);
    return text;
}

}  // namespace

std::string AppHarness::eval(const std::string& expression) {
    Pending pending;
    webkit_web_view_evaluate_javascript(
        view(), expression.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& pending = *static_cast<Pending*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value) {
                pending.result = value_text(value);
                g_object_unref(value);
            } else {
                pending.result = std::string("error: ") + error->message;
                g_error_free(error);
            }
            pending.done = true;
        },
        &pending);
    pump_until([&] { return pending.done; }, 30000);
    // A late callback would write into a dead frame: wait it out.
    while (!pending.done) g_main_context_iteration(nullptr, TRUE);
    return pending.result;
}

// The body runs inside an async arrow inside try, and the awaited result is passed through
// JSON.stringify. The page therefore normally hands back a string holding JSON: a body of return 1
// gives "1", and return 'a' gives "\"a\"".
std::string AppHarness::call(const std::string& body, int timeout_ms) {
    Pending pending;
    const std::string wrapped = "try { return JSON.stringify(await (async () => {" + body +
                                "})()); } catch (e) { return 'error: ' + (e && e.message !== undefined ? e.message : String(e)); }";
    webkit_web_view_call_async_javascript_function(
        view(), wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // The string case is taken out as raw text, avoiding the second layer of quotes that
            // value_text would add to text that is already JSON. Other values still go through
            // value_text.
            auto& pending = *static_cast<Pending*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value) {
                pending.result = jsc_value_is_string(value) ? [&] {
                    char* s = jsc_value_to_string(value);
                    std::string t = s;
                    g_free(s);
                    return t;
                }() : value_text(value);
                g_object_unref(value);
            } else {
                pending.result = std::string("error: ") + error->message;
                g_error_free(error);
            }
            pending.done = true;
        },
        &pending);
    // When the timeout passes, this keeps pumping without a limit, because the callback still
    // holds a pointer to the stack-local Pending.
    if (!pump_until([&] { return pending.done; }, timeout_ms)) {
        while (!pending.done) g_main_context_iteration(nullptr, TRUE);
    }
    return pending.result;
}

// cmd is JSON-encoded, so any quotes in it stay literal. args_json is pasted in as raw script text
// and must be a valid expression. The reply text is parsed in the page and wrapped as {ok: ...},
// while a rejection becomes {refused: message}.
std::string AppHarness::invoke(const std::string& cmd, const std::string& args_json) {
    const std::string outcome = call("try { return {ok: JSON.parse(await window.webkit.messageHandlers.rollquill.postMessage({cmd: " +
                                     nlohmann::json(cmd).dump() + ", args: " + args_json +
                                     "}))}; } catch (e) { return {refused: e.message}; }");
    // Parsing without exceptions turns text that is not JSON into a discarded value, which is not
    // an object, so it falls through to the last return.
    const auto parsed = nlohmann::json::parse(outcome, nullptr, false);
    if (parsed.is_object() && parsed.contains("refused")) return "refused: " + parsed["refused"].get<std::string>();
    if (parsed.is_object() && parsed.contains("ok")) return parsed["ok"].dump();
    // {ok: undefined} loses its key in JSON.stringify and arrives as {}, which is reported as
    // "null".
    if (parsed.is_object()) return "null";
    // Reached for non-object outcomes, such as call's own "error: ..." text, which is passed
    // through unchanged.
    return outcome;
}

// Each call takes a new id from a counter shared by the whole process, so callbacks from different
// calls and harnesses never share a slot in window.__rollquill_callbacks. The page callback is
// stored under that id before the listen request names it as the handler.
bool AppHarness::record(const std::string& event, const std::string& target) {
    static int next_handler = 900000;
    const int handler = ++next_handler;
    const std::string reply = call(
        "window.__recorded = window.__recorded || []; window.__rollquill_callbacks = window.__rollquill_callbacks || {};"
        "window.__rollquill_callbacks[" + std::to_string(handler) + "] = (e) => window.__recorded.push(e);"
        "return JSON.parse(await window.webkit.messageHandlers.rollquill.postMessage({cmd: 'plugin:event|listen', args: {event: " +
        nlohmann::json(event).dump() + ", target: " + target + ", handler: " + std::to_string(handler) + "}}));");
    // The listen reply counts only when its text begins with a digit. "error: ..." from call, or
    // an object, counts as failure.
    return !reply.empty() && std::isdigit(static_cast<unsigned char>(reply[0]));
}

nlohmann::json AppHarness::recorded() {
    auto events = nlohmann::json::parse(eval("window.__recorded ?? []"), nullptr, false);
    return events.is_array() ? events : nlohmann::json::array();
}

int AppHarness::run_pumping(const std::vector<std::string>& argv, int timeout_ms) {
    std::vector<char*> args;
    // The char pointers point into the caller's strings, which outlive the spawn.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    // DO_NOT_REAP_CHILD leaves the child for g_child_watch_add to collect. SEARCH_PATH lets a bare
    // name like "xdotool" resolve.
    if (!g_spawn_async(nullptr, args.data(), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                       nullptr, nullptr, &pid, &error)) {
        g_error_free(error);
        return -1;
    }
    struct Exit {
        bool done = false;
        int status = 0;
    } exit;
    g_child_watch_add(pid, [](GPid pid, gint status, gpointer data) {
        auto& exit = *static_cast<Exit*>(data);
        exit.status = status;
        exit.done = true;
        g_spawn_close_pid(pid);
    }, &exit);
    // On timeout the child is killed, but the loop still waits for the watch callback, because it
    // writes into the stack-local exit.
    if (!pump_until([&] { return exit.done; }, timeout_ms)) {
        kill(pid, SIGKILL);
        while (!exit.done) g_main_context_iteration(nullptr, TRUE);
        return -1;
    }
    // A normal exit gives its code in 0..255. Death by signal, like a spawn failure or a timeout,
    // gives -1.
    return WIFEXITED(exit.status) ? WEXITSTATUS(exit.status) : -1;
}

bool write_gzip(const std::filesystem::path& path, const std::string& text, int level) {
    // The level is appended to the mode, so the default 6 opens the file with "wb6".
    gzFile out = gzopen(path.c_str(), ("wb" + std::to_string(level)).c_str());
    if (!out) return false;
    const bool written = gzwrite(out, text.data(), static_cast<unsigned>(text.size())) == static_cast<int>(text.size());
    // gzclose runs even after a short write, and the result is true only if both the write and the
    // close succeeded.
    return gzclose(out) == Z_OK && written;
}

// Runs through the shell via std::system without pumping the main context, unlike run_pumping. A
// status that is not a normal exit gives -1.
int run_program(const std::string& command_line) {
    const int status = std::system(command_line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool AppHarness::drag_files(const std::vector<std::string>& files, const std::vector<std::pair<int, int>>& route,
                            const std::function<bool()>& dropped, const std::function<void(std::size_t)>& at_point) {
    std::vector<std::string> args{helper_path("drag_source"), "900", "100"};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GPid source = 0;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &source, nullptr)) return false;
    // Waits for a visible window whose name is exactly "drag source" before moving the mouse; the
    // result seeds ran.
    bool ran = xdotool({"search", "--sync", "--onlyvisible", "--name", "^drag source$"}) == 0;
    pump_for(300);
    // One chained xdotool command is too fast for a drag: step it, starting
    // past the drag threshold on the source's button.
    const std::vector<std::vector<std::string>> start{{"mousemove", "--sync", "1000", "150"}, {"mousedown", "1"},
                                                      {"mousemove", "1010", "160"}, {"mousemove", "1030", "170"}};
    for (const auto& step : start) {
        // After a failed step, later xdotool calls are skipped by the short circuit, but each pump
        // still runs.
        ran = ran && xdotool(step) == 0;
        pump_for(150);
    }
    for (std::size_t i = 0; ran && i < route.size(); ++i) {
        ran = xdotool({"mousemove", std::to_string(route[i].first), std::to_string(route[i].second)}) == 0;
        pump_for(150);
        // at_point(i) runs after the pump that follows move i, so the page has already seen the
        // pointer at that point.
        if (at_point) at_point(i);
    }
    // xdotool is written before && ran, so the button is released even when an earlier step
    // failed.
    ran = xdotool({"mouseup", "1"}) == 0 && ran;
    // The drop is likewise waited for, up to 15 s, whatever happened before, so the source window
    // lives on while it may still be handing over files.
    ran = pump_until(dropped, 15000) && ran;
    kill(source, SIGTERM);
    g_spawn_close_pid(source);
    return ran;
}

std::string helper_path(const std::string& name) {
    auto dir = support::executable_dir();
    // std::get throws if executable_dir gives something other than a path.
    return (std::get<std::filesystem::path>(dir) / name).string();
}

}  // namespace rollquill::testing
