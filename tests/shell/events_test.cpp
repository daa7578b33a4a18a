// Events reach exactly the listeners whose name and window target fit, as the
// page's callback script; plugin:event refuses malformed calls; drags become
// the drag events of their window.
#include <gtest/gtest.h>

#include "fake_backend.hpp"
#include "shell/events.hpp"

namespace {

using nlohmann::json;
using shell_test::answer_now;

// The scripts run in each web view, in order.
struct Pages {
    // Each entry pairs the target view's label with the script sent there, in the order sent.
    std::vector<std::pair<std::string, std::string>> scripts;
    // The sink captures this, so a Pages must stay where it was built; a copy's hub would still
    // write into the original's scripts.
    shell::EventHub hub{[this](const std::string& view, const std::string& script) { scripts.emplace_back(view, script); }};
};

// Optional chaining lets the script do nothing when the callback table or the handler is gone. The
// payload carries the event name, the listener id and the payload.
std::string delivery(std::int64_t handler, std::string_view event, std::uint64_t id, const json& payload) {
    return "window.__rollquill_callbacks?.[" + std::to_string(handler) + "]?.(" +
           json{{"event", event}, {"id", id}, {"payload", payload}}.dump() + ");";
}

// A listener with no target hears every emission of its name, and one bound to a window hears only
// emissions to that window. emit answers nullopt on success, or an error text without sending
// anything. unlisten only removes an id from the view that owns it, and forget drops a view's
// listeners.
TEST(EventHub, DeliversToTheListenersWhoseNameAndTargetFit) {
    Pages pages;
    const auto any = pages.hub.listen("main", "ping", std::nullopt, 7);
    const auto main = pages.hub.listen("main", "ping", "main", 8);
    pages.hub.listen("main", "pong", std::nullopt, 9);
    pages.hub.listen("other", "ping", "other", 10);
    pages.hub.emit_to("main", "ping", 1);
    EXPECT_EQ(pages.scripts, (std::vector<std::pair<std::string, std::string>>{
                                 {"main", delivery(7, "ping", any, 1)}, {"main", delivery(8, "ping", main, 1)}}));
    pages.scripts.clear();
    EXPECT_EQ(pages.hub.emit("ping", {{"text", "a\xff"}}), std::nullopt);
    ASSERT_EQ(pages.scripts.size(), 3u);
    EXPECT_EQ(pages.scripts[2].first, "other");
    EXPECT_NE(pages.scripts[0].second.find("\"a\xef\xbf\xbd\""), std::string::npos) << pages.scripts[0].second;

    pages.scripts.clear();
    pages.hub.unlisten("other", "ping", any);  // another view's id: nothing goes
    pages.hub.unlisten("main", "ping", any);
    pages.hub.forget("other");
    EXPECT_EQ(pages.hub.emit("ping", 2), std::nullopt);
    EXPECT_EQ(pages.scripts, (std::vector<std::pair<std::string, std::string>>{{"main", delivery(8, "ping", main, 2)}}));

    EXPECT_EQ(pages.hub.emit("bad name!", 3), "invalid event name \"bad name!\"");
    EXPECT_EQ(pages.scripts.size(), 1u);
}

TEST(EventService, ListensForTheCallingViewAndRefusesMalformedCalls) {
    auto backend = std::make_unique<shell_test::FakeBackend>();
    backend->windows = {"main"};
    // The backend lists window "main", so the calling view has a window to listen from. std::get
    // throws if build returned an error instead of an app.
    auto built = shell::Builder().build({}, std::move(backend));
    shell::App& app = *std::get<std::unique_ptr<shell::App>>(built);
    Pages pages;
    shell::EventService service(pages.hub);
    const std::string bad_event = "refused: invalid args `event` for command `listen`: an event name of letters, "
                                  "digits, '-', '/', ':' and '_' is required";
    struct Case {
        const char* command;
        json args;
        std::string answer;
    };
    // Listener ids count up from 1 per listen. A Window target needs a label, and a target that is
    // not an object is refused. Unlistening id 3 removes the Any listener before the final emit.
    const Case cases[] = {
        {"listen", {{"event", "drag-drop"}, {"handler", 4}}, "1"},
        {"listen", {{"event", "ping"}, {"handler", 5}, {"target", {{"kind", "Window"}, {"label", "main"}}}}, "2"},
        {"listen", {{"event", "ping"}, {"handler", 6}, {"target", {{"kind", "Any"}}}}, "3"},
        {"listen", {{"event", "ping"}}, "refused: invalid args `handler` for command `listen`: a callback id is required"},
        {"listen", {{"event", "ping"}, {"handler", 1}, {"target", {{"kind", "Window"}}}},
         "refused: invalid args `target` for command `listen`"},
        {"listen", {{"event", "a b"}, {"handler", 1}}, bad_event},
        {"listen", {{"handler", 1}}, bad_event},
        {"unlisten", {{"event", "ping"}, {"eventId", -1}}, "refused: invalid args `eventId` for command `unlisten`"},
        {"unlisten", {{"event", "ping"}, {"eventId", 3u}}, "null"},
        {"emit_to", {{"event", "ping"}, {"target", {{"kind", "Webview"}, {"label", "other"}}}, {"payload", 1}}, "null"},
        {"emit_to", {{"event", "ping"}, {"target", "main"}}, "refused: invalid args `target` for command `emit_to`"},
        {"emit", {{"event", "ping"}, {"payload", 2}}, "null"},
        {"once", {{"event", "ping"}}, "refused: Command plugin:event|once not found"},
    };
    // An id parsed from the page is unsigned; a negative one is not an id.
    for (const Case& c : cases) EXPECT_EQ(answer_now(service, app, c.command, c.args), c.answer) << c.command << " " << c.args;
    // The window-bound listener missed the emission to "other"; the one
    // taken back heard neither.
    EXPECT_EQ(pages.scripts, (std::vector<std::pair<std::string, std::string>>{{"main", delivery(5, "ping", 2, 2)}}));
}

TEST(EventService, AViewWhoseWindowHasGoneCannotListen) {
    auto app = shell_test::fake_app();
    Pages pages;
    shell::EventService service(pages.hub);
    EXPECT_EQ(answer_now(service, *app, "listen", {{"event", "ping"}, {"handler", 1}}),
              "refused: the calling web view is gone");
    // Unlistening from a gone view answers null rather than refusing, since there is nothing to
    // take back.
    EXPECT_EQ(answer_now(service, *app, "unlisten", {{"event", "ping"}, {"eventId", 1u}}), "null");
}

// enter and drop carry the paths and the position. over carries only the position, and leave a
// null payload. Listeners of the other view hear none of the four.
TEST(DragEvents, BecomeTheWindowsDragEventsWithPathsOnlyOnEnterAndDrop) {
    Pages pages;
    for (const char* event : {"drag-enter", "drag-over", "drag-drop", "drag-leave"}) {
        pages.hub.listen("main", event, "main", 1);
        pages.hub.listen("other", event, "other", 2);
    }
    using Kind = shell::DragEvent::Kind;
    const std::vector<std::string> paths = {"/a/one.vlproj"};
    for (Kind kind : {Kind::enter, Kind::over, Kind::drop, Kind::leave})
        shell::emit_drag_event(pages.hub, "main", shell::DragEvent{kind, paths, 1.5, -20});
    std::vector<json> payloads;
    for (const auto& [view, script] : pages.scripts) {
        EXPECT_EQ(view, "main");
        // Cuts the JSON out between "?.(" and the closing ");", which is two characters long.
        const auto start = script.find("?.(") + 3;
        payloads.push_back(json::parse(script.substr(start, script.size() - start - 2)));
    }
    // The y given as the integer -20 arrives as a double, -20.0.
    const json position = {{"x", 1.5}, {"y", -20.0}};
    ASSERT_EQ(payloads.size(), 4u);
    EXPECT_EQ(payloads[0]["event"], "drag-enter");
    EXPECT_EQ(payloads[0]["payload"], (json{{"paths", paths}, {"position", position}}));
    EXPECT_EQ(payloads[1]["payload"], (json{{"position", position}}));
    EXPECT_EQ(payloads[2]["event"], "drag-drop");
    EXPECT_EQ(payloads[2]["payload"], (json{{"paths", paths}, {"position", position}}));
    EXPECT_EQ(payloads[3]["event"], "drag-leave");
    EXPECT_EQ(payloads[3]["payload"], nullptr);
}

}  // namespace
