#include "vlproj/convert.hpp"

#include <memory>
#include <mutex>
#include <string_view>

#include "vlproj/file_io.hpp"
#include "vlproj/gzip_reader.hpp"
#include "vlproj/gzip_writer.hpp"
#include "vlproj/json_text.hpp"
#include "vlproj/paths.hpp"
#include "vlproj/probe.hpp"
#include "vlproj/stream_scan.hpp"
#include "vlproj/thread_pool.hpp"
#include "support/utf8.hpp"

// The input is read twice and never held whole: the first pass checks the
// stream and finds everything the decision needs; only a project that will
// be written is decoded again, rewritten and compressed on the core's pool.

namespace vlproj {

namespace {

constexpr std::uint32_t convertible_version = 44;
constexpr std::string_view project_extension = "vlproj";
constexpr std::string_view output_suffix = "_fixed.vlproj";
constexpr std::string_view fallback_stem = "project";
constexpr std::string_view invalid_utf8 = "stream did not contain valid UTF-8";
constexpr std::string_view checksum_mismatch = "corrupt gzip stream does not have a matching checksum";
constexpr std::size_t piece_size = 256 * 1024;

std::mutex hook_lock;
std::function<void()> between_passes_hook;

void run_between_passes_hook() {
    std::function<void()> hook;
    {
        std::lock_guard guard(hook_lock);
        hook = between_passes_hook;
    }
    if (hook) hook();
}

class FileSource : public ByteSource {
public:
    explicit FileSource(File& file) : file_(file) {}
    std::variant<std::size_t, std::string> read(char* data, std::size_t size) override {
        return file_.read(data, size);
    }

private:
    File& file_;
};

class FileSink : public ByteSink {
public:
    explicit FileSink(File& file) : file_(file) {}
    std::optional<std::string> write(const char* data, std::size_t size) override {
        return file_.write_all(data, size);
    }

private:
    File& file_;
};

ProcessResult error_result(std::string message) {
    return {ProcessStatus::error, std::move(message), {}, {}};
}

std::string joined(std::string_view text, std::string_view separator, std::string_view detail) {
    std::string message(text);
    message += separator;
    message += detail;
    return message;
}

std::string decompress_failure(const ErrorMessages& errors, std::string_view detail) {
    return joined(joined(errors.failed_decompress, ": ", detail), ". ", errors.failed_decompress_hint);
}

using ProbeResult = std::variant<std::uint32_t, std::string>;

// What the first pass learns about the input.
struct FirstPass {
    std::string decode_error;  // the failure detail; empty when the stream is sound
    ProbeResult version;
    bool marker = false;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Decodes the whole first member: framing, checksums, UTF-8, the version
// probe (fed only until it answers) and the marker test.
FirstPass read_first_pass(File& input, char* piece, const Messages& messages) {
    FileSource source(input);
    GzipReader reader(source);
    support::Utf8Validator utf8;
    MarkerScanner marker;
    ProjectVersionProbe probe(messages);
    std::optional<ProbeResult> version;
    FirstPass pass;
    for (;;) {
        const auto count = reader.read(piece, piece_size);
        if (const auto* error = std::get_if<std::string>(&count)) {
            pass.decode_error = *error;
            return pass;
        }
        const std::size_t n = std::get<std::size_t>(count);
        if (n == 0) break;
        const std::string_view text(piece, n);
        utf8.feed(text);
        marker.feed(text);
        if (!version) version = probe.feed(text, false);
    }
    if (!utf8.finish_valid()) {
        pass.decode_error = invalid_utf8;
        return pass;
    }
    pass.version = version ? std::move(*version) : *probe.feed({}, true);
    pass.marker = marker.found();
    pass.crc = reader.crc32();
    pass.size = reader.size();
    return pass;
}

// Decodes the input again, rewrites it and writes the compressed copy into
// `output`. Returns nothing, or the reply's message.
std::optional<std::string> write_second_pass(File& input, File& output, char* piece,
                                             const FirstPass& first, const ErrorMessages& errors) {
    if (auto error = input.rewind()) return decompress_failure(errors, *error);
    FileSource source(input);
    GzipReader reader(source);
    FileSink sink(output);
    ParallelGzipWriter writer(sink, compression_pool());
    std::optional<std::string> write_error;
    VersionRewriter rewriter([&](std::string_view text) {
        if (!write_error) write_error = writer.write(text);
    });
    for (;;) {
        const auto count = reader.read(piece, piece_size);
        if (const auto* error = std::get_if<std::string>(&count)) return decompress_failure(errors, *error);
        const std::size_t n = std::get<std::size_t>(count);
        if (n == 0) break;
        rewriter.feed(piece, n);
        if (write_error) return joined(errors.failed_write_compressed, ": ", *write_error);
    }
    rewriter.finish();
    if (write_error) return joined(errors.failed_write_compressed, ": ", *write_error);
    // The input changed since the first pass.
    if (reader.crc32() != first.crc || reader.size() != first.size)
        return decompress_failure(errors, checksum_mismatch);
    if (auto error = writer.write_pending()) return joined(errors.failed_write_compressed, ": ", *error);
    if (auto error = writer.finish()) return joined(errors.failed_finalize_compression, ": ", *error);
    if (auto error = output.close()) return joined(errors.failed_finalize_compression, ": ", *error);
    return std::nullopt;
}

}  // namespace

ProcessResult process_vlproj_file(const Messages& messages, const std::string& file_path) {
    const ErrorMessages& errors = messages.errors;
    constexpr PathStyle style = native_path_style;

    if (!path_metadata_readable(file_path)) return error_result(errors.file_not_exists);

    if (extension(file_path, style) != project_extension) return error_result(errors.not_vlproj_file);

    auto opened = open_for_reading(file_path);
    if (const auto* error = std::get_if<std::string>(&opened))
        return error_result(joined(errors.failed_open_file, ": ", *error));
    File& input = std::get<File>(opened);

    const auto piece = std::make_unique_for_overwrite<char[]>(piece_size);
    const FirstPass first = read_first_pass(input, piece.get(), messages);
    if (!first.decode_error.empty()) return error_result(decompress_failure(errors, first.decode_error));

    if (const auto* failure = std::get_if<std::string>(&first.version)) return error_result(*failure);
    const std::uint32_t version = std::get<std::uint32_t>(first.version);
    if (version < convertible_version)
        return {ProcessStatus::already_fixed, messages.success.already_fixed, {}, {}};
    if (version > convertible_version)
        return error_result(joined(errors.unsupported_version, ". ", errors.unsupported_version_hint));
    if (first.marker) return error_result(errors.contains_mask2);

    const auto folder = folder_part(file_path, style);
    if (!folder) return error_result(errors.no_parent_dir);
    std::string name = stem_text(stem(file_path, style)).value_or(std::string(fallback_stem));
    name += output_suffix;
    const std::string output_path = join_path(*folder, name, style);
    const std::string output_text = path_text(output_path);

    if (path_metadata_readable(output_path))
        return error_result(joined(joined(errors.output_exists, ": ", output_text), ". ",
                                   errors.output_exists_hint));

    auto created = create_new_file(output_path);
    if (const auto* error = std::get_if<std::string>(&created))
        return error_result(joined(errors.failed_create_output, ": ", *error));
    File& output = std::get<File>(created);

    run_between_passes_hook();
    if (auto failure = write_second_pass(input, output, piece.get(), first, errors)) {
        // A cut-short copy would look finished and block every retry; it is
        // ours, since we created it exclusively, so take it away.
        output.close();
        remove_file(output_path);
        return error_result(std::move(*failure));
    }

    return {ProcessStatus::fixed, joined(messages.success.fixed, ": ", output_text), output_text, output_path};
}

std::string write_process_result(const ProcessResult& result) {
    static constexpr std::string_view status_names[] = {"fixed", "already_fixed", "error"};
    std::string json = "{\"status\":";
    append_json_string(json, status_names[static_cast<int>(result.status)]);
    json += ",\"message\":";
    append_json_string(json, result.message);
    if (result.status == ProcessStatus::fixed) {
        json += ",\"output_path\":";
        append_json_string(json, result.output_path);
    }
    json += '}';
    return json;
}

namespace testing {

void set_between_passes_hook(std::function<void()> hook) {
    std::lock_guard guard(hook_lock);
    between_passes_hook = std::move(hook);
}

}  // namespace testing

}  // namespace vlproj
