// The dialog service reads its options strictly, shows the dialog the command
// names, and shapes each reply from what the user chose.
#include <gtest/gtest.h>

#include "fake_backend.hpp"
#include "shell/dialog.hpp"

namespace {

using nlohmann::json;
using shell_test::answer_now;

// Options that are not an object, filters that are not a list, a filter that is not an object or
// lacks a name or an extensions list, and an extension that is not text are each refused with the
// reason shown.
TEST(FileDialogOptions, MalformedOptionsAreRefusedWithTheReason) {
    const std::pair<json, const char*> cases[] = {
        {"open", "expected an object"},
        {{{"filters", "vlproj"}}, "`filters` must be a list"},
        {{{"filters", {{{"name", "Projects"}}}}}, "each filter needs a `name` and a list of `extensions`"},
        {{{"filters", {"vlproj"}}}, "each filter needs a `name` and a list of `extensions`"},
        {{{"filters", {{{"name", "Projects"}, {"extensions", {"vlproj", 1}}}}}}, "extensions must be texts"},
    };
    for (const auto& [options, reason] : cases) {
        const auto read = shell::read_file_dialog_options(options);
        ASSERT_FALSE(read) << options;
        EXPECT_EQ(read.error(), reason) << options;
    }
}

// Null options read as empty texts, no filters and both flags false. A filter without a name gets
// "", and extensions keep the case they were given.
TEST(FileDialogOptions, AreReadWithTheirDefaults) {
    const auto none = shell::read_file_dialog_options(nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->title.empty() && none->default_path.empty() && none->filters.empty());
    EXPECT_FALSE(none->multiple || none->directory);

    const auto read = shell::read_file_dialog_options(
        {{"title", "Choose"}, {"defaultPath", "/home/u"}, {"multiple", true}, {"filters", {
            {{"name", "Projects"}, {"extensions", {"vlproj", "VLPROJ"}}}, {{"extensions", json::array()}}}}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, "Choose");
    EXPECT_EQ(read->default_path, "/home/u");
    EXPECT_TRUE(read->multiple);
    EXPECT_FALSE(read->directory);
    ASSERT_EQ(read->filters.size(), 2u);
    EXPECT_EQ(read->filters[0].name, "Projects");
    EXPECT_EQ(read->filters[0].extensions, (std::vector<std::string>{"vlproj", "VLPROJ"}));
    EXPECT_EQ(read->filters[1].name, "");
}

// Answers each dialog at once with what the test has set, and records it.
struct FakeDialogs : shell::DialogService {
    // nullopt stands for a cancelled dialog, and an empty list for one closed with nothing chosen.
    std::optional<std::vector<std::string>> chosen;
    bool yes = false;
    std::vector<std::string> shown;

    void show_open_dialog(const std::string& window, const shell::FileDialogOptions& options,
                          shell::FilesChosen done) override {
        shown.push_back("open over " + window + ": " + options.title);
        // Calls done at once, so answer_now has its reply without waiting for anything.
        done(chosen);
    }
    void show_save_dialog(const std::string& window, const shell::FileDialogOptions& options,
                          std::function<void(std::optional<std::string>)> done) override {
        shown.push_back("save over " + window + ": " + options.title);
        // Answers with the first chosen path; the tests call save only while chosen holds at least
        // one path or nothing at all.
        done(chosen ? std::optional(chosen->front()) : std::nullopt);
    }
    void show_message_dialog(const std::string& window, const std::string& title, const std::string& message,
                             shell::MessageKind kind, shell::MessageButtons buttons,
                             std::function<void(bool)> done) override {
        shown.push_back("message over " + window + ": " + title + "|" + message + "|" +
                        std::to_string(int(kind)) + "|" + std::to_string(int(buttons)));
        done(yes);
    }
};

// A single-choice open answers the first path, or null when nothing was chosen. A multiple one
// answers a list, "[]" for none, or null when cancelled. The byte 0xFF becomes U+FFFD (EF BF BD).
// Malformed options are refused before any dialog opens, so eight calls show eight dialogs.
TEST(DialogService, FileDialogsAnswerAPathAListOrNull) {
    auto app = shell_test::fake_app();
    FakeDialogs dialogs;
    const json single = {{"options", {{"title", "One"}}}};
    const json many = {{"options", {{"title", "Many"}, {"multiple", true}}}};
    dialogs.chosen = std::vector<std::string>{"/a/one.vlproj", "/a/two.vlproj"};
    EXPECT_EQ(answer_now(dialogs, *app, "open", single), R"("/a/one.vlproj")");
    EXPECT_EQ(answer_now(dialogs, *app, "open", many), R"(["/a/one.vlproj","/a/two.vlproj"])");
    EXPECT_EQ(answer_now(dialogs, *app, "save", single), R"("/a/one.vlproj")");
    dialogs.chosen = std::vector<std::string>{};
    EXPECT_EQ(answer_now(dialogs, *app, "open", single), "null");
    EXPECT_EQ(answer_now(dialogs, *app, "open", many), "[]");
    dialogs.chosen.reset();
    EXPECT_EQ(answer_now(dialogs, *app, "open", many), "null");
    EXPECT_EQ(answer_now(dialogs, *app, "save"), "null");
    // A name that is not UTF-8 still makes a reply.
    dialogs.chosen = std::vector<std::string>{"/a/\xff.vlproj"};
    EXPECT_EQ(answer_now(dialogs, *app, "save"), "\"/a/\xef\xbf\xbd.vlproj\"");
    EXPECT_EQ(answer_now(dialogs, *app, "open", {{"options", {{"filters", 1}}}}),
              "refused: invalid args `options` for command `open`: `filters` must be a list");
    EXPECT_EQ(dialogs.shown.size(), 8u);
    EXPECT_EQ(dialogs.shown.front(), "open over main: One");
}

// A missing or unknown kind shows as info. message uses ok and answers null whatever is pressed.
// ask uses yes_no and confirm uses ok_cancel, both answering the button as a bool. Refused and
// unknown commands show nothing.
TEST(DialogService, MessageBoxesHaveTheButtonsAndKindTheCallAsksFor) {
    auto app = shell_test::fake_app();
    FakeDialogs dialogs;
    using Kind = shell::MessageKind;
    using Buttons = shell::MessageButtons;
    struct Case {
        const char* command;
        json args;
        bool yes;
        std::string answer;
        Kind kind;
        Buttons buttons;
    };
    const Case cases[] = {
        {"message", {{"message", "Done"}}, true, "null", Kind::info, Buttons::ok},
        {"message", {{"message", "Bad"}, {"kind", "error"}}, false, "null", Kind::error, Buttons::ok},
        {"ask", {{"message", "Go?"}, {"kind", "warning"}}, true, "true", Kind::warning, Buttons::yes_no},
        {"confirm", {{"message", "Go?"}, {"kind", "loud"}, {"title", "T"}}, false, "false", Kind::info, Buttons::ok_cancel},
    };
    for (const Case& c : cases) {
        dialogs.shown.clear();
        dialogs.yes = c.yes;
        EXPECT_EQ(answer_now(dialogs, *app, c.command, c.args), c.answer) << c.command;
        // Mirrors the service's default of an empty title when none is given.
        const std::string title = c.args.value("title", "");
        EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"message over main: " + title + "|" + c.args["message"].get<std::string>() +
                                                           "|" + std::to_string(int(c.kind)) + "|" +
                                                           std::to_string(int(c.buttons))}))
            << c.command;
    }
    dialogs.shown.clear();
    EXPECT_EQ(answer_now(dialogs, *app, "ask", {{"message", 5}}),
              "refused: invalid args `message` for command `ask`: expected a string");
    EXPECT_EQ(answer_now(dialogs, *app, "pick"), "refused: Command plugin:dialog|pick is not available in this application");
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
