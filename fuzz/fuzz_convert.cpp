// The conversion command on any file: always one of its replies, the same
// reply as zlib and the whole-text probe predict, the input never changed,
// and a copy only when the reply says "fixed".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "fuzz_support.hpp"
#include "gzip_fixture.hpp"
#include "vlproj/convert.hpp"
#include "vlproj/probe.hpp"
#include "support/utf8.hpp"

namespace {

namespace fs = std::filesystem;
using vlproj::ProcessStatus;

// The reply the command must give for a file that zlib decodes to `decoded`.
vlproj::ProcessResult expected_result(const std::optional<std::string>& decoded, const fs::path& output) {
    // Follows the reply order the conversion is expected to have: a decode or UTF-8 failure, then
    // a probe error, a version below 44 (already fixed), above 44 (unsupported), a mask2 marker,
    // and otherwise "fixed".
    const auto& m = fuzz::catalogue();
    // An empty message marks a decode failure. Its exact text is checked separately against the
    // known forms.
    if (!decoded || !support::is_valid_utf8(*decoded)) return {ProcessStatus::error, {}, {}, {}};  // a decode failure
    const auto version = vlproj::detect_project_version(*decoded, m);
    if (const auto* text = std::get_if<std::string>(&version)) return {ProcessStatus::error, *text, {}, {}};
    const std::uint32_t v = std::get<std::uint32_t>(version);
    if (v < 44) return {ProcessStatus::already_fixed, m.success.already_fixed, {}, {}};
    if (v > 44)
        return {ProcessStatus::error, m.errors.unsupported_version + ". " + m.errors.unsupported_version_hint, {}, {}};
    if (vlproj::contains_mask2_marker(*decoded)) return {ProcessStatus::error, m.errors.contains_mask2, {}, {}};
    const std::string path = output.string();
    return {ProcessStatus::fixed, m.success.fixed + ": " + path, path, path};
}

// Accepts exactly the form failed_decompress + ": " + detail + ". " + failed_decompress_hint for
// each listed detail.
bool is_decode_failure(const std::string& message) {
    const auto& e = fuzz::catalogue().errors;
    for (const char* detail : {"unexpected end of file", "invalid gzip header", "gzip header field too long",
                               "corrupt gzip stream does not have a matching checksum",
                               "corrupt deflate stream", "stream did not contain valid UTF-8"})
        if (message == e.failed_decompress + ": " + detail + ". " + e.failed_decompress_hint) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The same two scratch files are reused for every input. The copy is removed at the end, so
    // the next input starts without one.
    const fs::path input = fuzz::scratch_dir() / "in.vlproj";
    const fs::path output = fuzz::scratch_dir() / "in_fixed.vlproj";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fixture::write_file(input, bytes);

    const auto result = vlproj::process_vlproj_file(fuzz::catalogue(), input.string());
    // The written reply goes with every check, so a failing case shows what the command said.
    const std::string reply = vlproj::write_process_result(result);

    fuzz::check(fixture::read_file(input) == bytes, "the input is unchanged", reply);
    const auto decoded = fixture::zlib_gunzip(bytes);
    const auto expected = expected_result(decoded, output);
    fuzz::check(result.status == expected.status, "the status zlib and the probe predict", reply);
    if (expected.status == ProcessStatus::error && expected.message.empty())
        fuzz::check(is_decode_failure(result.message), "a decode failure's text", reply);
    else
        fuzz::check(result.message == expected.message && result.output_path == expected.output_path,
                    "the reply zlib and the probe predict", reply);

    // The error_code overloads report failures without throwing.
    std::error_code ignored;
    if (result.status == ProcessStatus::fixed) {
        const auto copy = fixture::zlib_gunzip(fixture::read_file(output));
        // The copy must gunzip to exactly what downgrade_version_text makes of the zlib-decoded
        // input.
        fuzz::check(copy && *copy == vlproj::downgrade_version_text(*decoded),
                    "the copy holds the rewritten document", reply);
        fs::remove(output, ignored);
    } else {
        fuzz::check(!fs::exists(output, ignored), "no copy without \"fixed\"", reply);
    }
    return 0;
}
