/*
 * Shared helpers for the conversion tests, built on gzip_fixture and process_vlproj_file. A
 * Messages set whose texts equal their keys lets a test assert which message a result used.
 * project, large_project and downgraded build an input document and the text the copy should hold.
 * Snapshot and expect_unchanged check that a conversion left its input file alone. failing_after
 * gives process_vlproj_file a CopySinkFilter that wraps the copy's file sink in a FailingSink, to
 * inject a full disk or run a hook before the first write. The Convert fixture ties these together
 * in a temporary folder.
 */
#pragma once
// Helpers of the conversion tests: key-named texts, documents, input snapshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "gzip_fixture.hpp"
#include "vlproj/convert.hpp"
#include "vlproj/file_io.hpp"
#include "support/platform.hpp"
#include "system_codes.hpp"

namespace convert_fixture {

namespace fs = std::filesystem;
using vlproj::ProcessStatus;

// Each text is its key, so a reply shows which texts made it.
inline vlproj::Messages key_messages() {
    // Each field is set to its own name, so a result such as "failed_create_output: <os text>"
    // names the message that was chosen.
    vlproj::Messages m;
    auto& e = m.errors;
    e.file_not_exists = "file_not_exists";
    e.not_vlproj_file = "not_vlproj_file";
    e.failed_open_file = "failed_open_file";
    e.failed_decompress = "failed_decompress";
    e.failed_decompress_hint = "failed_decompress_hint";
    e.failed_parse_xml_attrs = "failed_parse_xml_attrs";
    e.failed_unescape_attr = "failed_unescape_attr";
    e.xml_parsing = "xml_parsing";
    e.version_not_found = "version_not_found";
    e.unsupported_version = "unsupported_version";
    e.unsupported_version_hint = "unsupported_version_hint";
    e.contains_mask2 = "contains_mask2";
    e.no_parent_dir = "no_parent_dir";
    e.output_exists = "output_exists";
    e.output_exists_hint = "output_exists_hint";
    e.failed_create_output = "failed_create_output";
    e.failed_write_compressed = "failed_write_compressed";
    e.failed_finalize_compression = "failed_finalize_compression";
    m.success.fixed = "fixed";
    m.success.already_fixed = "already_fixed";
    return m;
}

// Built once and shared by every test that does not need its own Messages.
inline const vlproj::Messages messages = key_messages();

// Gives the expected message for a decompression failure, for example detail "x" gives
// "failed_decompress: x. failed_decompress_hint".
inline std::string decompress_failure(std::string_view detail) {
    return "failed_decompress: " + std::string(detail) + ". failed_decompress_hint";
}

// The root takes `version`, and a Track always carries Version="44"; `body` goes after the Track
// and before the closing Project tag.
inline std::string project(std::string_view version, std::string_view body = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project Version=\"" + std::string(version) +
           "\" Name=\"demo\">\n<Track Version=\"44\"/>" + std::string(body) + "</Project>\n";
}

// A big document, so that its compressed form spans many 32 KiB writes.
inline std::string large_project() {
    std::string body;
    // Stops once the body reaches 3,000,000 bytes; ids step by 7919 modulo 100003, so neighbouring
    // lines differ.
    for (int i = 0; body.size() < 3000000; ++i)
        body += "<Clip Id=\"" + std::to_string(i * 7919 % 100003) + "\" Version=\"44\" Gain=\"" +
                std::to_string(i % 97) + "\"/>\n";
    return project("44", body);
}

inline std::string downgraded(std::string text) {
    // `at + 10` is the second '4' of the 12-character attribute, so Version="44" becomes
    // Version="43"; the search resumes at `at + 12`, just past it, so each attribute changes once
    // and other versions stay as they are.
    for (auto at = text.find("Version=\"44\""); at != std::string::npos; at = text.find("Version=\"44\"", at + 12))
        text[at + 10] = '3';
    return text;
}

struct Snapshot {
    std::string bytes;
    fs::file_time_type mtime;
};

// Takes the bytes and the modification time, so a rewrite that restores the same bytes still shows
// up.
inline Snapshot snapshot(const std::string& path) {
    return {fixture::read_file(path), fs::last_write_time(path)};
}

inline void expect_unchanged(const std::string& path, const Snapshot& before) {
    const Snapshot after = snapshot(path);
    EXPECT_EQ(after.bytes, before.bytes) << path;
    EXPECT_TRUE(after.mtime == before.mtime) << path;
}

// Counts the entries directly in `dir`, hidden ones included, without descending into subfolders.
inline std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Passes the copy's bytes on to the file until `budget` bytes have gone
// through, then fails as a full disk; runs `on_first_write` before the
// first bytes pass.
class FailingSink : public vlproj::ByteSink {
public:
    // Holds `file` by reference without owning it, so the wrapped sink must outlive this object.
    FailingSink(vlproj::ByteSink& file, std::size_t budget, std::function<void()> on_first_write)
        : file_(file), budget_(budget), on_first_write_(std::move(on_first_write)) {}
    std::optional<std::string> write(const char* data, std::size_t size) override {
        // std::exchange clears the hook before calling it, so it runs at most once, before any
        // bytes are checked or passed on.
        if (on_first_write_) std::exchange(on_first_write_, nullptr)();
        // A write larger than what is left fails whole and passes nothing: with writes of 32768
        // bytes, a budget of 100000 lets three through (98304) and refuses the fourth.
        if (size > budget_) return support::os_error_text(system_codes::disk_full);
        budget_ -= size;
        return file_.write(data, size);
    }

private:
    vlproj::ByteSink& file_;
    std::size_t budget_;
    std::function<void()> on_first_write_;
};

// Each call of the returned filter makes a new FailingSink with the full budget and its own copy
// of the hook.
inline vlproj::CopySinkFilter failing_after(std::size_t budget, std::function<void()> on_first_write = {}) {
    return [=](vlproj::ByteSink& file) { return std::make_unique<FailingSink>(file, budget, on_first_write); };
}

// The largest size_t, so no write ever exceeds it; used when only the hook is wanted.
inline constexpr std::size_t no_limit = static_cast<std::size_t>(-1);

class Convert : public ::testing::Test {
protected:
    // Writes `bytes` as `name`, converts it, and checks that the input stayed as it was.
    vlproj::ProcessResult convert(std::string_view name, std::string_view bytes,
                                  const vlproj::CopySinkFilter& filter = {}) {
        // The input goes in the fixture's temporary folder, so the copy is written beside it
        // there.
        const std::string path = dir_ / name;
        fixture::write_file(path, bytes);
        const Snapshot before = snapshot(path);
        // An empty filter, the default, leaves the copy's sink unwrapped.
        auto result = vlproj::process_vlproj_file(messages, path, filter);
        expect_unchanged(path, before);
        return result;
    }

    fixture::TempDir dir_{"convert"};
};

}  // namespace convert_fixture
