// The catalogue loads from every TOML form it may take, refuses each fault with the exact failure text, and hands the
// page its texts as JSON in record order.
#include "vlproj/messages.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <random>

#include "system_codes.hpp"
#include "support/platform.hpp"

namespace vlproj {
// Readable failures: a few texts of each section instead of the object's bytes.
void PrintTo(const Messages& m, std::ostream* os) {
    *os << "errors {" << m.errors.file_not_exists << ", ..., " << m.errors.failed_finalize_compression << "} success {"
        << m.success.fixed << ", " << m.success.already_fixed << "} ui " << write_ui_messages(m.ui);
}
}  // namespace vlproj

namespace {

namespace fs = std::filesystem;
using vlproj::Messages;

using Keys = std::vector<std::string_view>;

// The 18 error keys in the order of the errors record. The array form is filled by position, so it
// loads the same texts only if this order is right.
const Keys error_keys = {
    "file_not_exists",
    "not_vlproj_file",
    "failed_open_file",
    "failed_decompress",
    "failed_decompress_hint",
    "failed_parse_xml_attrs",
    "failed_unescape_attr",
    "xml_parsing",
    "version_not_found",
    "unsupported_version",
    "unsupported_version_hint",
    "contains_mask2",
    "no_parent_dir",
    "output_exists",
    "output_exists_hint",
    "failed_create_output",
    "failed_write_compressed",
    "failed_finalize_compression",
};
const Keys success_keys = {"fixed", "already_fixed"};
// The 19 ui keys in record order. write_ui_messages emits them in this order, and an empty ui
// array is reported as needing 19 elements.
const Keys ui_keys = {
    "app_title",
    "app_description",
    "app_instructions",
    "file_dialog_filter_name",
    "button_select_files",
    "button_reveal",
    "status_drop_files_here",
    "status_processing",
    "status_drop_vlproj_here",
    "status_or_click_below",
    "status_file_progress",
    "toast_only_vlproj_files",
    "toast_processing_with_ignored",
    "toast_fixed_count",
    "toast_did_not_need_fixing_count",
    "toast_error_count_singular",
    "toast_error_count_plural",
    "toast_files_processed_with_details",
    "toast_files_processed",
};

// Every failure starts with one of these prefixes: the read one for I/O and UTF-8 faults, and the
// parse one for TOML syntax and field faults.
constexpr std::string_view read_failure = "CRITICAL ERROR: Failed to read messages.toml: ";
constexpr std::string_view parse_failure = "CRITICAL ERROR: Failed to parse messages.toml: ";

// Each text is "<section>.<key>", so a loaded catalogue shows where every value came from.
std::string tag(std::string_view section, std::string_view key) {
    return std::string(section) + "." + std::string(key);
}

// Writes one `key = "section.key"` line per key, skipping any key listed in `except`, so a test
// can drop fields or put its own lines among them.
std::string key_lines(std::string_view section, const Keys& keys, std::initializer_list<std::string_view> except = {}) {
    std::string out;
    for (auto key : keys)
        if (std::find(except.begin(), except.end(), key) == except.end())
            out += std::string(key) + " = \"" + tag(section, key) + "\"\n";
    return out;
}

std::string table(std::string_view section, const Keys& keys, std::initializer_list<std::string_view> except = {}) {
    return "[" + std::string(section) + "]\n" + key_lines(section, keys, except);
}

// Writes the section as one array of its texts in key order. The trailing comma before the bracket
// is allowed by TOML.
std::string array(std::string_view section, const Keys& keys) {
    std::string out = std::string(section) + " = [";
    for (auto key : keys) out += "\"" + tag(section, key) + "\", ";
    return out + "]\n";
}

const std::string errors = table("errors", error_keys);
const std::string success = table("success", success_keys);
const std::string ui = table("ui", ui_keys);
// The valid catalogue is the errors, success and ui tables in that order. With three header lines
// it is 1+18 + 1+2 + 1+19 = 42 lines.
const std::string catalogue = errors + success + ui;

class Catalogue : public ::testing::Test {
protected:
    // A random number and the test's name keep the folders of concurrent runs and of separate
    // tests apart.
    fs::path dir = fs::temp_directory_path() / ("rollquill-catalogue-" + std::to_string(std::random_device{}()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps CRLF and odd bytes exactly as given, and trunc replaces the previous
    // case's file. The temporary stream closes at the end of the statement, before the loader
    // opens the file.
    std::variant<Messages, std::string> load(std::string_view text) {
        const auto file = dir / "messages.toml";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return vlproj::load_messages_from(file);
    }

    // On failure, records the loader's text as a test failure and returns a default Messages so
    // the test can continue.
    Messages loads(std::string_view text) {
        auto result = load(text);
        if (auto* failure = std::get_if<std::string>(&result)) {
            ADD_FAILURE() << *failure;
            return {};
        }
        return std::get<Messages>(result);
    }

    // The reverse of loads: returns the failure text, or records a failure and returns an empty
    // string when the text loaded.
    std::string fails(std::string_view text) {
        auto result = load(text);
        if (!std::holds_alternative<std::string>(result)) {
            ADD_FAILURE() << "loaded:\n" << text;
            return {};
        }
        return std::get<std::string>(result);
    }
};

// The TOML report ends in a newline, so the closing sentence sits on a line of its own.
std::string parse_failure_text(std::string_view detail) {
    return std::string(parse_failure) + std::string(detail) + ". Check TOML syntax.";
}

TEST_F(Catalogue, TableFormFillsEveryFieldByKey) {
    const Messages m = loads(catalogue);
    EXPECT_EQ(m.errors.file_not_exists, "errors.file_not_exists");
    EXPECT_EQ(m.errors.failed_finalize_compression, "errors.failed_finalize_compression");
    EXPECT_EQ(m.success.fixed, "success.fixed");
    EXPECT_EQ(m.success.already_fixed, "success.already_fixed");
    const auto json = nlohmann::json::parse(vlproj::write_ui_messages(m.ui));
    // The ui texts are checked through the JSON that write_ui_messages produces, which holds each
    // ui field under its key.
    for (auto key : ui_keys) EXPECT_EQ(json.at(std::string(key)), tag("ui", key));
}

TEST_F(Catalogue, EveryFormLoadsTheSameTexts) {
    const Messages expected = loads(catalogue);
    auto crlf = catalogue;
    // Inserts a carriage return before each newline. Stepping past both characters keeps the same
    // newline from being found again, so "a\nb" becomes "a\r\nb".
    for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
    // Takes the keys by value, so reversing leaves the shared key lists untouched.
    auto reversed = [](std::string_view section, Keys keys) {
        std::reverse(keys.begin(), keys.end());
        return table(section, keys);
    };

    // Every form must load to a catalogue equal to the plain table form. The array cases show that
    // a section may be filled by position, and that elements beyond the last field are never read,
    // whatever their type. Unknown keys and tables at any level are ignored.
    const std::pair<std::string_view, std::string> cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + catalogue},
        {"CRLF line ends", crlf},
        {"sections and keys in another order",
         reversed("ui", ui_keys) + reversed("success", success_keys) + reversed("errors", error_keys)},
        {"inline table",
         "success = { fixed = \"success.fixed\", already_fixed = \"success.already_fixed\" }\n" + errors + ui},
        {"dotted keys at the root",
         "success.already_fixed = \"success.already_fixed\"\nsuccess.fixed = \"success.fixed\"\n" + errors + ui},
        {"every section as an array",
         array("errors", error_keys) + array("success", success_keys) + array("ui", ui_keys)},
        {"array longer than the section, the rest unread",
         "success = [\"success.fixed\", \"success.already_fixed\", 5, [1], {a = 1}]\n" + errors + ui},
        {"literal and multi-line strings",
         "[success]\nfixed = 'success.fixed'\nalready_fixed = \"\"\"\nsuccess.already_fixed\"\"\"\n" + errors + ui},
        {"extra keys at every level, with any value",
         "version = 3\nnote = \"x\"\nwhen = 1979-05-27\n"
         "[errors]\nextra = [1, \"two\", {three = 3}]\nfixed = 5\n" +
             key_lines("errors", error_keys) +
             "[errors.nested]\ndeep = { deeper = true }\n"
             "[[errors.list]]\na = 1\n[[errors.list]]\nb = 2\n"
             "[success]\nother = 1.5\n" +
             key_lines("success", success_keys) + ui +
             "App_Title = \"not a field\"\n[[tables]]\nx = 1\n[extra]\nui = 7\n"},
    };
    for (const auto& [label, text] : cases) EXPECT_EQ(loads(text), expected) << label;
}

TEST_F(Catalogue, TextsAreTakenUnexamined) {
    // Texts are stored as given: an empty text and unbalanced placeholder braces are both
    // accepted.
    const Messages m = loads(errors + "[success]\nfixed = \"\"\nalready_fixed = \"{nope} {count\"\n" + ui);
    EXPECT_EQ(m.success.fixed, "");
    EXPECT_EQ(m.success.already_fixed, "{nope} {count");
    // Letters that the TOML reader must never test for white space inside texts and comments.
    const Messages accented = loads(errors + "[success] # \xC3\xBC\xEF\xB8\x8F\nfixed = \"\xC3\xA9\xE3\x80\x81\"\n"
                                             "already_fixed = '\xCD\x99'\n" + ui);
    EXPECT_EQ(accented.success.fixed, "\xC3\xA9\xE3\x80\x81");
    EXPECT_EQ(accented.success.already_fixed, "\xCD\x99");
}

TEST_F(Catalogue, UnreadableFilesGiveTheReadFailure) {
    // A folder in place of the file gives the is-folder case.
    fs::create_directory(dir / "folder");
#ifdef _WIN32
    constexpr int folder_not_found = 3;  // ERROR_PATH_NOT_FOUND
#else
    // Outside Windows, a missing folder in the path gives the same not-found code as a missing
    // file.
    constexpr int folder_not_found = system_codes::not_found;
#endif
    // Each expected failure is the read prefix followed by the system's text for that code.
    const std::pair<fs::path, int> cases[] = {
        {dir / "absent.toml", system_codes::not_found},
        {dir / "resources" / "messages.toml", folder_not_found},
        {dir / "folder", system_codes::is_folder},
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(std::get<std::string>(vlproj::load_messages_from(path)),
                  std::string(read_failure) + support::os_error_text(code))
            << path;
#ifndef _WIN32
    // On POSIX the not-found text is also pinned literally: the system message followed by the
    // code in parentheses.
    EXPECT_EQ(std::get<std::string>(vlproj::load_messages_from(dir / "absent.toml")),
              std::string(read_failure) + "No such file or directory (os error 2)");
#endif
}

TEST_F(Catalogue, InvalidUtf8IsAReadFailureNotAParseFailure) {
    // The first case is not even a full catalogue, yet it gives this read failure rather than a
    // missing field. Any invalid UTF-8, whether in a text, in a comment or at the start, gives
    // this one text with no line or column.
    const std::string expected = std::string(read_failure) + "stream did not contain valid UTF-8";
    const std::pair<std::string_view, std::string> cases[] = {
        {"stray continuation byte in a text", "[success]\nfixed = \"\x80\"\n"},
        {"invalid byte in a comment", catalogue + "# \xFF\n"},
        {"overlong encoding", catalogue + "# \xC0\xAF\n"},
        {"surrogate", catalogue + "# \xED\xA0\x80\n"},
        {"above U+10FFFF", catalogue + "# \xF4\x90\x80\x80\n"},
        {"cut short at the end", catalogue + "# \xE2\x82"},
        {"half a byte-order mark", "\xEF\xBB" + catalogue},
    };
    for (const auto& [label, text] : cases) EXPECT_EQ(fails(text), expected) << label;
}

TEST_F(Catalogue, SyntaxFaultShowsLineColumnAndMarker) {
    // The report gives the line and a 1-based column, echoes the line after a gutter as wide as
    // the line number, and puts a caret under the fault. `file_not_exists = ` is 18 characters, so
    // column 19 is the newline.
    EXPECT_EQ(fails("[errors]\nfile_not_exists = \n"),
              parse_failure_text("TOML parse error at line 2, column 19\n"
                                 "  |\n"
                                 "2 | file_not_exists = \n"
                                 "  |                   ^\n"
                                 "Error while parsing key-value pair: expected value, saw '\\n'\n"));
    // The marker keeps the line's tabs and counts code points, not bytes.
    EXPECT_EQ(fails(catalogue + "\tkey = \"Grüße\" x\n"),
              parse_failure_text("TOML parse error at line 43, column 16\n"
                                 "   |\n"
                                 "43 | \tkey = \"Grüße\" x\n"
                                 "   | \t              ^\n"
                                 "Error while parsing key-value pair: expected a comment or whitespace, saw 'x'\n"));
    // One leading byte-order mark is skipped and takes no column; a second is a fault.
    EXPECT_EQ(fails("\xEF\xBB\xBF" "a =\n"), parse_failure_text("TOML parse error at line 1, column 4\n"
                                                               "  |\n"
                                                               "1 | a =\n"
                                                               "  |    ^\n"
                                                               "Error while parsing key-value pair: expected "
                                                               "value, saw '\\n'\n"));
    // The second mark is echoed in the line, marked at column 1, and named in the message as
    // U+FEFF.
    EXPECT_EQ(fails("\xEF\xBB\xBF\xEF\xBB\xBF" + catalogue),
              parse_failure_text("TOML parse error at line 1, column 1\n"
                                 "  |\n"
                                 "1 | \xEF\xBB\xBF[errors]\n"
                                 "  | ^\n"
                                 "Error while parsing root table: expected space or tab, saw '\\uFEFF'\n"));
    // A letter outside a text is named as written, after a byte-order mark too.
    for (const std::string bom : {"", "\xEF\xBB\xBF"})
        EXPECT_EQ(fails(bom + "\xC3\xA9 = 1\n"),
                  parse_failure_text("TOML parse error at line 1, column 1\n"
                                     "  |\n"
                                     "1 | \xC3\xA9 = 1\n"
                                     "  | ^\n"
                                     "Error while parsing root table: expected keys, tables, whitespace or "
                                     "comments, saw '\xC3\xA9'\n"));
    // Both two-byte code points count as one column each, which puts the stray one after the
    // closing quote at column 9.
    EXPECT_EQ(fails("[errors]\nk = \"\xD3\x90\" \xCD\x99\n"),
              parse_failure_text("TOML parse error at line 2, column 9\n"
                                 "  |\n"
                                 "2 | k = \"\xD3\x90\" \xCD\x99\n"
                                 "  |         ^\n"
                                 "Error while parsing key-value pair: expected a comment or whitespace, "
                                 "saw '\xCD\x99'\n"));
}

TEST_F(Catalogue, EmptyFileMissesErrorsFirst) {
    EXPECT_EQ(fails(""), parse_failure_text("TOML parse error at line 1, column 1\n"
                                            "  |\n"
                                            "1 | \n"
                                            "  | ^\n"
                                            "missing field `errors`\n"));
}

TEST_F(Catalogue, FillingFaultIsTheFirstInFileOrder) {
    // Each case gives where the report points and its last line. The echoed line and marker
    // between them are not compared.
    struct Case {
        std::string_view label;
        std::string text;
        int line, column;
        std::string_view message;
    };
    // The fifth element is the number 5. Counting `errors = [` and four quoted elements with their
    // separators puts it at column 31.
    const std::string fifth_is_number =
        "errors = [\"1\", \"2\", \"3\", \"4\", 5, \"6\", \"7\", \"8\", \"9\", \"10\", \"11\", \"12\", \"13\", "
        "\"14\", \"15\", \"16\", \"17\", \"18\"]\n";
    const Case cases[] = {
        {"success lacks already_fixed", table("success", success_keys, {"already_fixed"}) + errors + ui, 1, 1,
         "missing field `already_fixed`"},
        {"only the first missing field is named",
         table("ui", ui_keys, {"app_title", "toast_files_processed"}) + errors + success, 1, 1,
         "missing field `app_title`"},
        {"key differing only in case",
         "[ui]\nApp_Title = \"x\"\n" + key_lines("ui", ui_keys, {"app_title"}) + errors + success, 1, 1,
         "missing field `app_title`"},
        {"missing field of an inline table", "success = { fixed = \"a\" }\n" + errors + ui, 1, 11,
         "missing field `already_fixed`"},
        {"success before ui, both faulty", "[success]\nfixed = 1\nalready_fixed = \"\"\n[ui]\napp_title = 2\n" + errors,
         2, 9, "invalid type: integer `1`, expected a string"},
        {"ui before success, both faulty", "[ui]\napp_title = 2\n[success]\nfixed = 1\nalready_fixed = \"\"\n" + errors,
         2, 13, "invalid type: integer `2`, expected a string"},
        {"two faulty keys of one section, the later name first",
         "[success]\nfixed = 1\nalready_fixed = 2\n" + errors + ui, 2, 9,
         "invalid type: integer `1`, expected a string"},
        {"a fault inside a section comes before its missing keys", "[success]\nfixed = 5\n" + errors + ui, 2, 9,
         "invalid type: integer `5`, expected a string"},
        {"field given an array", "[success]\nfixed = [\"a\"]\n" + errors + ui, 2, 9,
         "invalid type: array, expected a string"},
        {"field given a table", "[success]\nfixed = {}\n" + errors + ui, 2, 9,
         "invalid type: table, expected a string"},
        {"field given a boolean", "[success]\nfixed = false\n" + errors + ui, 2, 9,
         "invalid type: boolean `false`, expected a string"},
        {"field given a date", "[success]\nfixed = 1979-05-27\n" + errors + ui, 2, 9,
         "invalid type: date `1979-05-27`, expected a string"},
        {"field through a dotted key", "success.fixed = 5\n" + errors + ui, 1, 17,
         "invalid type: integer `5`, expected a string"},
        {"section given a text", "ui = \"hello\"\n" + errors + success, 1, 6,
         "invalid type: string \"hello\", expected struct UIMessages"},
        {"section given a boolean", "ui = true\n" + errors + success, 1, 6,
         "invalid type: boolean `true`, expected struct UIMessages"},
        {"section given a float", "errors = 1.5\n" + success + ui, 1, 10,
         "invalid type: floating point `1.5`, expected struct ErrorMessages"},
        {"section given an integer", "success = 7\n" + errors + ui, 1, 11,
         "invalid type: integer `7`, expected struct SuccessMessages"},
        {"section given a date-time", "success = 1979-05-27T07:32:00Z\n" + errors + ui, 1, 11, "missing field `fixed`"},
        {"section given a local time", "ui = 07:32:00\n" + errors + success, 1, 6, "missing field `app_title`"},
        {"section given a local date", "errors = 1979-05-27\n" + success + ui, 1, 10,
         "missing field `file_not_exists`"},
        {"array of one text", "success = [\"a\"]\n" + errors + ui, 1, 11,
         "invalid length 1, expected struct SuccessMessages with 2 elements"},
        {"empty array", "success = []\n" + errors + ui, 1, 11,
         "invalid length 0, expected struct SuccessMessages with 2 elements"},
        {"empty ui array", "ui = []\n" + errors + success, 1, 6,
         "invalid length 0, expected struct UIMessages with 19 elements"},
        {"an element's type is checked before the length", "success = [5]\n" + errors + ui, 1, 12,
         "invalid type: integer `5`, expected a string"},
        {"fifth of 18 errors a number", fifth_is_number + success + ui, 1, 31,
         "invalid type: integer `5`, expected a string"},
        {"ui as an array of tables", "[[ui]]\napp_title = \"x\"\n" + errors + success, 1, 1,
         "invalid type: table, expected a string"},
        {"ui only as a sub-table", "[ui.more]\nx = 1\n" + errors + success, 1, 1, "missing field `app_title`"},
        {"no errors section", success + ui, 1, 1, "missing field `errors`"},
        {"no success section", ui + errors, 1, 1, "missing field `success`"},
        {"no ui section", errors + success + "[misc]\nui = 1\n", 1, 1, "missing field `ui`"},
    };
    for (const auto& c : cases) {
        const std::string failure = fails(c.text);
        // `where` is the report's first line; comparing a prefix of that length checks the prefix
        // and the position together.
        const std::string where =
            "TOML parse error at line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + "\n";
        EXPECT_EQ(failure.substr(0, parse_failure.size() + where.size()), std::string(parse_failure) + where)
            << c.label;
        // The message is the report's last line, followed by the closing sentence.
        const std::string end = "\n" + std::string(c.message) + "\n. Check TOML syntax.";
        EXPECT_TRUE(failure.ends_with(end)) << c.label << ":\n" << failure;
    }
}

TEST_F(Catalogue, TomlReaderRefusesRedefinitionsBeforeFilling) {
    // Redefinitions fail in the TOML reader with a position and never as a missing field, even
    // where the ui table is otherwise empty, as in the third case.
    const std::pair<std::string_view, std::string> cases[] = {
        {"key written twice", "[errors]\nfile_not_exists = \"a\"\nfile_not_exists = \"b\"\n" + success + ui},
        {"ui header twice", ui + "[ui]\n" + errors + success},
        {"header and inline table", "ui = {}\n[ui]\n" + errors + success},
    };
    for (const auto& [label, text] : cases) {
        const std::string failure = fails(text);
        EXPECT_TRUE(failure.starts_with(std::string(parse_failure) + "TOML parse error at line ")) << label << failure;
        EXPECT_TRUE(failure.ends_with("\n. Check TOML syntax.")) << label;
        EXPECT_EQ(failure.find("missing field"), std::string::npos) << label;
    }
}

TEST(ShippedCatalogue, LoadsBesideTheExecutableAndFromTheSources) {
    // load_messages finds the catalogue beside the test executable. It must equal the one in the
    // resources folder two parent steps above the test data path.
    auto beside = vlproj::load_messages();
    ASSERT_TRUE(std::holds_alternative<Messages>(beside)) << std::get<std::string>(beside);
    auto source = vlproj::load_messages_from(fs::path(ROLLQUILL_TEST_DATA).parent_path().parent_path() / "resources" /
                                             "messages.toml");
    ASSERT_TRUE(std::holds_alternative<Messages>(source)) << std::get<std::string>(source);
    EXPECT_EQ(std::get<Messages>(beside), std::get<Messages>(source));

    // Every page text carries the placeholders the page fills for it.
    const std::pair<std::string_view, std::vector<std::string_view>> placeholders[] = {
        {"status_file_progress", {"{current}", "{total}"}},
        {"toast_processing_with_ignored", {"{count}", "{ignored}"}},
        {"toast_fixed_count", {"{count}"}},
        {"toast_did_not_need_fixing_count", {"{count}"}},
        {"toast_error_count_singular", {"{count}"}},
        {"toast_error_count_plural", {"{count}"}},
        {"toast_files_processed_with_details", {"{total}", "{details}"}},
        {"toast_files_processed", {"{total}"}},
    };
    // Placeholders are checked in the JSON text that write_ui_messages builds from the ui record.
    const auto json = nlohmann::json::parse(vlproj::write_ui_messages(std::get<Messages>(source).ui));
    for (const auto& [key, names] : placeholders)
        for (auto name : names)
            EXPECT_NE(json.at(std::string(key)).get<std::string>().find(name), std::string::npos) << key << " " << name;
    // No ui text may be empty, whether or not it carries placeholders.
    for (const auto& [key, text] : json.items()) EXPECT_FALSE(text.get<std::string>().empty()) << key;
}

TEST_F(Catalogue, UiJsonFollowsTheRecordNotTheFile) {
    // Writing the ui keys in reverse order must still give JSON in record order. ordered_json
    // keeps keys in the order parsed, while plain json would sort them.
    Keys reversed = ui_keys;
    std::reverse(reversed.begin(), reversed.end());
    const Messages m = loads(errors + success + table("ui", reversed));
    const auto json = nlohmann::ordered_json::parse(vlproj::write_ui_messages(m.ui));
    std::vector<std::string> keys;
    for (const auto& [key, text] : json.items()) {
        keys.push_back(key);
        EXPECT_EQ(text, tag("ui", key));
    }
    EXPECT_EQ(keys, std::vector<std::string>(ui_keys.begin(), ui_keys.end()));
}

TEST(UiJson, IsCompactAndEscapesOnlyTheFixedSet) {
    // Fields left unset are empty, so every key still appears, with an empty text.
    vlproj::UIMessages ui;
    ui.app_title = "Say \"hi\" \\ now";
    ui.app_description = "line\nnext\ttab";
    ui.status_file_progress = "File {current} of {total}";
    ui.button_reveal = "Grüße / 🎵";
    ui.toast_files_processed = std::string("\x01\x1f", 2);
    // The output has no spaces between members. It escapes the quote, backslash, newline, tab and
    // control bytes, and leaves the slash and non-ASCII text as written.
    EXPECT_EQ(vlproj::write_ui_messages(ui),
              R"({"app_title":"Say \"hi\" \\ now","app_description":"line\nnext\ttab","app_instructions":"",)"
              R"("file_dialog_filter_name":"","button_select_files":"","button_reveal":"Grüße / 🎵",)"
              R"("status_drop_files_here":"","status_processing":"","status_drop_vlproj_here":"",)"
              R"("status_or_click_below":"","status_file_progress":"File {current} of {total}",)"
              R"("toast_only_vlproj_files":"","toast_processing_with_ignored":"","toast_fixed_count":"",)"
              R"("toast_did_not_need_fixing_count":"","toast_error_count_singular":"","toast_error_count_plural":"",)"
              R"("toast_files_processed_with_details":"","toast_files_processed":"\u0001\u001f"})");

    // Parsing the output back must give the original texts.
    const auto back = nlohmann::json::parse(vlproj::write_ui_messages(ui));
    EXPECT_EQ(back.at("app_title"), ui.app_title);
    EXPECT_EQ(back.at("app_description"), ui.app_description);
    EXPECT_EQ(back.at("button_reveal"), ui.button_reveal);
    EXPECT_EQ(back.at("toast_files_processed"), ui.toast_files_processed);
}

}  // namespace
