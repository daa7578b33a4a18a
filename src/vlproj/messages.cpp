/*
 * Loads the message catalogue from a TOML file and renders its UI part as JSON. load_messages_from
 * reads the file whole and checks that it is UTF-8. parse_toml then parses it after screening a
 * copy for code points that trip toml++'s whitespace test. fill_messages walks the root in file
 * order and fills the three records through Section tables that map keys to member pointers. Every
 * fault, from the parser or the filling, carries a source position that describe_at turns into a
 * framed excerpt. write_ui_messages takes its key order from the same ui_section table.
 */
#include "vlproj/messages.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <sstream>
#include <vector>

#include "vlproj/file_io.hpp"
#include "vlproj/json_text.hpp"
#include "support/platform.hpp"
#include "support/utf8.hpp"

namespace vlproj {
namespace {

constexpr std::string_view read_failure = "CRITICAL ERROR: Failed to read messages.toml: ";
constexpr std::string_view parse_failure = "CRITICAL ERROR: Failed to parse messages.toml: ";
constexpr std::string_view parse_failure_end = ". Check TOML syntax.";
constexpr std::string_view resolve_failure = "CRITICAL ERROR: Failed to resolve messages.toml path: ";

// ---- the records: keys in declaration order ----

template <class Record>
struct Field {
    // The key as it stands in the file. Filling and writing reach the string through out.*member.
    std::string_view key;
    std::string Record::*member;
};

template <class Record, std::size_t N>
struct Section {
    std::string_view name;         // its key at the root
    std::string_view description;  // how fill faults name it
    std::array<Field<Record>, N> fields;
};

// Entries are listed in the record's declaration order. Entry i is bit i in fill_table's bitset
// and element i when the section is given as an array.
constexpr Section<ErrorMessages, 18> error_section{
    "errors",
    "struct ErrorMessages",
    {{
        {"file_not_exists", &ErrorMessages::file_not_exists},
        {"not_vlproj_file", &ErrorMessages::not_vlproj_file},
        {"failed_open_file", &ErrorMessages::failed_open_file},
        {"failed_decompress", &ErrorMessages::failed_decompress},
        {"failed_decompress_hint", &ErrorMessages::failed_decompress_hint},
        {"failed_parse_xml_attrs", &ErrorMessages::failed_parse_xml_attrs},
        {"failed_unescape_attr", &ErrorMessages::failed_unescape_attr},
        {"xml_parsing", &ErrorMessages::xml_parsing},
        {"version_not_found", &ErrorMessages::version_not_found},
        {"unsupported_version", &ErrorMessages::unsupported_version},
        {"unsupported_version_hint", &ErrorMessages::unsupported_version_hint},
        {"contains_mask2", &ErrorMessages::contains_mask2},
        {"no_parent_dir", &ErrorMessages::no_parent_dir},
        {"output_exists", &ErrorMessages::output_exists},
        {"output_exists_hint", &ErrorMessages::output_exists_hint},
        {"failed_create_output", &ErrorMessages::failed_create_output},
        {"failed_write_compressed", &ErrorMessages::failed_write_compressed},
        {"failed_finalize_compression", &ErrorMessages::failed_finalize_compression},
    }},
};

constexpr Section<SuccessMessages, 2> success_section{
    "success",
    "struct SuccessMessages",
    {{
        {"fixed", &SuccessMessages::fixed},
        {"already_fixed", &SuccessMessages::already_fixed},
    }},
};

// This order is also the key order of write_ui_messages.
constexpr Section<UIMessages, 19> ui_section{
    "ui",
    "struct UIMessages",
    {{
        {"app_title", &UIMessages::app_title},
        {"app_description", &UIMessages::app_description},
        {"app_instructions", &UIMessages::app_instructions},
        {"file_dialog_filter_name", &UIMessages::file_dialog_filter_name},
        {"button_select_files", &UIMessages::button_select_files},
        {"button_reveal", &UIMessages::button_reveal},
        {"status_drop_files_here", &UIMessages::status_drop_files_here},
        {"status_processing", &UIMessages::status_processing},
        {"status_drop_vlproj_here", &UIMessages::status_drop_vlproj_here},
        {"status_or_click_below", &UIMessages::status_or_click_below},
        {"status_file_progress", &UIMessages::status_file_progress},
        {"toast_only_vlproj_files", &UIMessages::toast_only_vlproj_files},
        {"toast_processing_with_ignored", &UIMessages::toast_processing_with_ignored},
        {"toast_fixed_count", &UIMessages::toast_fixed_count},
        {"toast_did_not_need_fixing_count", &UIMessages::toast_did_not_need_fixing_count},
        {"toast_error_count_singular", &UIMessages::toast_error_count_singular},
        {"toast_error_count_plural", &UIMessages::toast_error_count_plural},
        {"toast_files_processed_with_details", &UIMessages::toast_files_processed_with_details},
        {"toast_files_processed", &UIMessages::toast_files_processed},
    }},
};

// ---- reading the file ----

// Reads the whole file into `text`; returns the system's error text on failure.
std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::string& text) {
    // u8string yields char8_t code units, so they are copied byte by byte into a std::string for
    // open_for_reading.
    const auto utf8 = path.u8string();
    auto opened = open_for_reading(std::string(utf8.begin(), utf8.end()));
    if (auto* error = std::get_if<std::string>(&opened)) return std::move(*error);
    File& file = std::get<File>(opened);
    char buffer[64 * 1024];
    for (;;) {
        auto read = file.read(buffer, sizeof buffer);
        if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
        const std::size_t got = std::get<std::size_t>(read);
        // A read of 0 bytes ends the loop. The result of close becomes the result, so a failing
        // close also reports the read as failed.
        if (got == 0) return file.close();
        // Appends without clearing, so the caller passes an empty string.
        text.append(buffer, got);
    }
}

// ---- the reader's descriptions ----

// `message`, framed with the place it refers to: line and column, the line
// itself and a marker under the column; always ends with a line break.
std::string describe_at(std::string_view text, toml::source_position where, std::string_view message) {
    std::string out;
    if (where.line != 0) {
        std::string_view line = text;
        // Skips forward to line where.line. When the text has fewer lines, `line` ends up empty.
        for (toml::source_index n = 1; n < where.line && !line.empty(); ++n) {
            const auto next = line.find('\n');
            line = next == std::string_view::npos ? std::string_view() : line.substr(next + 1);
        }
        line = line.substr(0, line.find('\n'));
        // Drops the carriage return of a CRLF line ending.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Columns count code points; copy tabs so the marker lines up.
        std::string indent;
        std::size_t i = 0;
        // One indent character per column before the marker. For example, the line "a\tb" at
        // column 3 gives the indent " \t", so the caret stands under b. Past the end of the line,
        // spaces are added.
        for (toml::source_index column = 1; column < where.column; ++column) {
            if (i < line.size() && line[i] == '\t') {
                indent.push_back('\t');
            } else {
                indent.push_back(' ');
            }
            if (i < line.size()) {
                // Steps over one code point: its lead byte, then any continuation bytes of the
                // form 10xxxxxx.
                ++i;
                while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
            }
        }

        const std::string number = std::to_string(where.line);
        const std::string gutter(number.size(), ' ');
        out += "TOML parse error at line " + number + ", column " + std::to_string(where.column) + "\n";
        out += gutter + " |\n";
        out += number + " | ";
        out += line;
        out += "\n" + gutter + " | " + indent + "^\n";
    }
    out += message;
    out += '\n';
    return out;
}

// The first failure found while filling, with the position it points at.
struct Fault {
    std::string message;
    toml::source_position where;
};

// A short description of a value met where something else was expected.
std::string describe_value(const toml::node& node) {
    // A string is shown JSON-quoted, arrays and tables by kind only. Other scalars are shown by
    // kind and by their value as toml++ prints it, for example "integer `5`".
    if (const auto* text = node.as_string()) {
        std::string out = "string ";
        append_json_string(out, text->get());
        return out;
    }
    if (node.is_array()) return "array";
    if (node.is_table()) return "table";
    // The last branch covers the one scalar kind left after the others.
    std::string kind = node.is_integer()          ? "integer"
                       : node.is_floating_point() ? "floating point"
                       : node.is_boolean()        ? "boolean"
                       : node.is_date()           ? "date"
                       : node.is_time()           ? "time"
                                                  : "date-time";
    std::ostringstream shown;
    node.visit([&](const auto& value) { shown << value; });
    return kind + " `" + shown.str() + "`";
}

Fault missing_field(std::string_view key, const toml::node& in) {
    // Points at the start of the table or node that lacks the key.
    return {"missing field `" + std::string(key) + "`", in.source().begin};
}

// The entries of `table` in the order in which they stand in the file.
std::vector<std::pair<std::string_view, const toml::node*>> in_file_order(const toml::table& table) {
    // Entries are paired with their source position and sorted by it, so faults are reported for
    // the earliest offending entry in the file.
    std::vector<std::pair<toml::source_position, std::pair<std::string_view, const toml::node*>>> entries;
    entries.reserve(table.size());
    for (const auto& [key, node] : table) {
        // Uses the key's position when the key has one (line not 0), otherwise the value's.
        const auto where = key.source().begin.line != 0 ? key.source().begin : node.source().begin;
        entries.push_back({where, {key.str(), &node}});
    }
    // A stable sort keeps the table's own order among entries with equal positions.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string_view, const toml::node*>> ordered;
    ordered.reserve(entries.size());
    for (const auto& entry : entries) ordered.push_back(entry.second);
    return ordered;
}

// ---- the filling rules ----

std::optional<Fault> read_text(const toml::node& node, std::string& out) {
    const auto* text = node.as_string();
    // Any non-string is refused, for example "invalid type: integer `5`, expected a string", at
    // the value's position.
    if (!text) return Fault{"invalid type: " + describe_value(node) + ", expected a string", node.source().begin};
    out = text->get();
    return std::nullopt;
}

template <class Record, std::size_t N>
std::optional<Fault> fill_table(const toml::table& table, const Section<Record, N>& section, Record& out) {
    // Keys not in the section are skipped. Fields are filled in file order, and the first type
    // fault returns at once, leaving `out` partly filled.
    std::bitset<N> filled;
    for (const auto& [key, node] : in_file_order(table)) {
        const auto field =
            std::find_if(section.fields.begin(), section.fields.end(), [&](const auto& f) { return f.key == key; });
        if (field == section.fields.end()) continue;
        if (auto fault = read_text(*node, out.*field->member)) return fault;
        filled.set(static_cast<std::size_t>(field - section.fields.begin()));
    }
    // After all entries, the first unfilled field in declaration order is reported, positioned at
    // the table's start.
    for (std::size_t i = 0; i < N; ++i)
        if (!filled[i]) return missing_field(section.fields[i].key, table);
    return std::nullopt;
}

template <class Record, std::size_t N>
std::optional<Fault> fill_array(const toml::array& array, const Section<Record, N>& section, Record& out) {
    // The array form fills fields by position. A short array yields, for example, "invalid length
    // 5, expected struct ErrorMessages with 18 elements". Elements past N are not read.
    for (std::size_t i = 0; i < N; ++i) {
        if (i == array.size())
            return Fault{"invalid length " + std::to_string(i) + ", expected " + std::string(section.description) +
                             " with " + std::to_string(N) + " elements",
                         array.source().begin};
        if (auto fault = read_text(array[i], out.*section.fields[i].member)) return fault;
    }
    return std::nullopt;
}

template <class Record, std::size_t N>
std::optional<Fault> fill_section(const toml::node& node, const Section<Record, N>& section, Record& out) {
    if (const auto* table = node.as_table()) return fill_table(*table, section, out);
    if (const auto* array = node.as_array()) return fill_array(*array, section, out);
    // A date-time reads like a table that holds none of the section's keys.
    if (node.is_date() || node.is_time() || node.is_date_time()) return missing_field(section.fields[0].key, node);
    // For example, a string in place of a section gives "invalid type: string \"x\", expected
    // struct UIMessages".
    return Fault{"invalid type: " + describe_value(node) + ", expected " + std::string(section.description),
                 node.source().begin};
}

std::optional<Fault> fill_messages(const toml::table& root, Messages& out) {
    bool has_errors = false, has_success = false, has_ui = false;
    // Root keys are taken in file order. Each section is filled when its key is met, the first
    // fault stops the walk, and unknown root keys are ignored.
    for (const auto& [key, node] : in_file_order(root)) {
        std::optional<Fault> fault;
        if (key == error_section.name) {
            fault = fill_section(*node, error_section, out.errors);
            has_errors = true;
        } else if (key == success_section.name) {
            fault = fill_section(*node, success_section, out.success);
            has_success = true;
        } else if (key == ui_section.name) {
            fault = fill_section(*node, ui_section, out.ui);
            has_ui = true;
        }
        if (fault) return fault;
    }
    // Absent sections are reported in the order errors, success, ui, at the start of the root.
    if (!has_errors) return missing_field(error_section.name, root);
    if (!has_success) return missing_field(success_section.name, root);
    if (!has_ui) return missing_field(ui_section.name, root);
    return std::nullopt;
}

// ---- a guard around toml++ ----

// toml++ 3.3.0 (unicode_autogenerated.h, is_non_ascii_horizontal_whitespace)
// reaches TOML_UNREACHABLE, undefined behaviour, when it asks whether one of
// these code points is white space: U+00A1-U+0499 and parts of U+14E2-U+30E7
// and U+FBD6-U+FEFE. It asks only outside strings and comments, where any
// such character is a syntax fault anyway. Remove once toml++ is fixed.
bool trips_toml_whitespace_test(char32_t c) {
    // Code points at or below 0xA0 or above 0xFEFF never trip the test. 0x3000 and 0xFEFF are
    // excluded explicitly.
    if (c <= 0xA0 || c > 0xFEFF || c == 0x3000 || c == 0xFEFF) return false;
    // Since c is at most 0xFEFE here, (0xFEFE - 0xA0) / 0x3FA gives 65118 / 1018, so block is at
    // most 63 and the shift below stays within 64 bits.
    const auto block = (c - 0xA0) / 0x3FA;
    // A set bit in the mask marks a block that is excluded whole. Blocks 5 and 7, when reached,
    // trip except for the code points listed.
    if ((std::uint64_t{1} << block) & 0x7FFFFFFFFFFFF75Eull) return false;
    if (block == 5) return c != 0x1680 && c != 0x180E;
    if (block == 7) return !((c >= 0x2000 && c <= 0x200B) || (c >= 0x205F && c <= 0x2060) || c == 0x202F);
    return true;
}

// `text` (valid UTF-8) with each such code point replaced by a harmless one of
// the same length, U+04D0 or U+0800; empty when there is none.
std::string without_toml_traps(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte alone. This relies on the input being valid UTF-8,
        // which load_messages_from checks first.
        const std::size_t length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
        // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (trips_toml_whitespace_test(c)) {
            // The copy is made only at the first trap, so an empty result means there are none.
            if (out.empty()) out = text;
            // Traps lie above 0xA0 and below 0xFEFF, so they take 2 or 3 bytes. The replacement
            // has the same length, which keeps byte offsets equal in copy and original.
            out.replace(i, length, length == 2 ? "\xD3\x90" : "\xE0\xA0\x80");
        }
        i += length;
    }
    return out;
}

// Parses `content` as toml::parse does, without the undefined behaviour above:
// a copy with the traps replaced is parsed first. When it parses, the traps
// stand only inside strings and comments, and the original is parsed; when it
// fails, the original fails at the same place, and the fault names the
// original's character there.
toml::table parse_toml(const std::string& content) {
    const std::string safe = without_toml_traps(content);
    // No traps, so the original is parsed directly.
    if (safe.empty()) return toml::parse(content);
    try {
        // The result is discarded: only whether the copy throws matters. When it throws, the
        // original is never parsed.
        static_cast<void>(toml::parse(safe));
    } catch (const toml::parse_error& error) {
        const auto where = error.source().begin;
        // The fault's byte offset, the same in both texts; a leading
        // byte-order mark takes no column.
        std::size_t at = safe.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        for (toml::source_index line = 1; line < where.line && at < safe.size(); ++line) {
            at = safe.find('\n', at);
            at = at == std::string::npos ? safe.size() : at + 1;
        }
        const auto code_point_end = [&](std::size_t i) {
            do ++i; while (i < safe.size() && (static_cast<unsigned char>(safe[i]) & 0xC0) == 0x80);
            return i;
        };
        for (toml::source_index column = 1; column < where.column && at < safe.size(); ++column)
            at = code_point_end(at);
        std::string description(error.description());
        // A byte that differs here means the faulty character was replaced. The last quotation of
        // the replacement in the description is then swapped for the original's character.
        if (at < safe.size() && safe[at] != content[at]) {
            const std::size_t length = code_point_end(at) - at;
            const std::string shown = "'" + safe.substr(at, length) + "'";
            if (const auto quoted = description.rfind(shown); quoted != std::string::npos)
                description.replace(quoted, shown.size(), "'" + content.substr(at, length) + "'");
        }
        // Rethrown with the copy's position, so load_messages_from frames it like any other parse
        // error.
        throw toml::parse_error(description.c_str(), error.source());
    }
    return toml::parse(content);
}

}  // namespace

std::variant<Messages, std::string> load_messages_from(const std::filesystem::path& file) {
    std::string content;
    if (auto error = read_whole_file(file, content)) return std::string(read_failure) + *error;
    // Checked before parsing, because without_toml_traps decodes code points on the assumption
    // that the bytes are valid UTF-8.
    if (!support::is_valid_utf8(content)) return std::string(read_failure) + "stream did not contain valid UTF-8";
    // The reader skips one leading byte-order mark itself, without counting it
    // as a column, and refuses a second; the framing shows the text after it.
    std::string_view text = content;
    // Only the framing uses the text without the mark. The parser gets the full content.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    std::string description;
    try {
        const toml::table root = parse_toml(content);
        Messages messages;
        const auto fault = fill_messages(root, messages);
        // The catalogue is returned only when every field of every section was filled.
        if (!fault) return messages;
        description = describe_at(text, fault->where, fault->message);
    } catch (const toml::parse_error& error) {
        description = describe_at(text, error.source().begin, error.description());
    }
    // Both parse and filling faults get the same prefix and closing hint.
    return std::string(parse_failure) + description + std::string(parse_failure_end);
}

std::variant<Messages, std::string> load_messages() {
    auto dir = support::executable_dir();
    // When the executable's folder cannot be determined, that system error follows the resolve
    // prefix.
    if (const auto* error = std::get_if<std::string>(&dir)) return std::string(resolve_failure) + *error;
    return load_messages_from(std::get<std::filesystem::path>(dir) / "resources" / "messages.toml");
}

std::string write_ui_messages(const UIMessages& ui) {
    std::string out = "{";
    for (const auto& field : ui_section.fields) {
        // Every entry but the first is preceded by a comma, since only "{" stands before the
        // first. Output: {"app_title":"...","app_description":"...",...}.
        if (out.size() > 1) out.push_back(',');
        append_json_string(out, field.key);
        out.push_back(':');
        append_json_string(out, ui.*field.member);
    }
    out.push_back('}');
    return out;
}

}  // namespace vlproj
