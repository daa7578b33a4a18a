#pragma once
// The message catalogue: every text the conversion reports and most texts of the page.

#include <filesystem>
#include <string>
#include <variant>

namespace vlproj {

struct ErrorMessages {
    std::string file_not_exists;
    std::string not_vlproj_file;
    std::string failed_open_file;
    std::string failed_decompress;
    std::string failed_decompress_hint;
    std::string failed_parse_xml_attrs;
    std::string failed_unescape_attr;
    std::string xml_parsing;
    std::string version_not_found;
    std::string unsupported_version;
    std::string unsupported_version_hint;
    std::string contains_mask2;
    std::string no_parent_dir;
    std::string output_exists;
    std::string output_exists_hint;
    std::string failed_create_output;
    std::string failed_write_compressed;
    std::string failed_finalize_compression;

    bool operator==(const ErrorMessages&) const = default;
};

struct SuccessMessages {
    std::string fixed;
    std::string already_fixed;

    bool operator==(const SuccessMessages&) const = default;
};

struct UIMessages {
    std::string app_title;
    std::string app_description;
    std::string app_instructions;
    std::string file_dialog_filter_name;
    std::string button_select_files;
    std::string button_reveal;
    std::string status_drop_files_here;
    std::string status_processing;
    std::string status_drop_vlproj_here;
    std::string status_or_click_below;
    std::string status_file_progress;
    std::string toast_only_vlproj_files;
    std::string toast_processing_with_ignored;
    std::string toast_fixed_count;
    std::string toast_did_not_need_fixing_count;
    std::string toast_error_count_singular;
    std::string toast_error_count_plural;
    std::string toast_files_processed_with_details;
    std::string toast_files_processed;

    bool operator==(const UIMessages&) const = default;
};

struct Messages {
    ErrorMessages errors;
    SuccessMessages success;
    UIMessages ui;

    bool operator==(const Messages&) const = default;
};

// Reads and fills the catalogue from `file`. Returns the catalogue, or
// "CRITICAL ERROR: Failed to read messages.toml: ..." when the file cannot be
// read or is not UTF-8, or "CRITICAL ERROR: Failed to parse messages.toml: ...
// Check TOML syntax." for the first TOML or filling fault.
std::variant<Messages, std::string> load_messages_from(const std::filesystem::path& file);

// load_messages_from on "resources/messages.toml" in the folder that holds the
// executable; "CRITICAL ERROR: Failed to resolve messages.toml path: ..." when
// that folder cannot be determined.
std::variant<Messages, std::string> load_messages();

// The UIMessages record as one compact JSON object, keys in declaration order.
std::string write_ui_messages(const UIMessages& ui);

}  // namespace vlproj
