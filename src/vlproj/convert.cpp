#include "vlproj/convert.hpp"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "vlproj/file_io.hpp"
#include "vlproj/gzip_reader.hpp"
#include "vlproj/gzip_writer.hpp"
#include "vlproj/json_text.hpp"
#include "vlproj/paths.hpp"
#include "vlproj/probe.hpp"
#include "vlproj/utf8.hpp"

namespace vlproj {

namespace {

constexpr std::uint32_t convertible_version = 44;
constexpr std::string_view project_extension = "vlproj";
constexpr std::string_view output_suffix = "_fixed.vlproj";
constexpr std::string_view fallback_stem = "project";
constexpr std::string_view invalid_utf8 = "stream did not contain valid UTF-8";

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
    return {ProcessStatus::error, std::move(message), {}};
}

std::string joined(std::string_view text, std::string_view separator, std::string_view detail) {
    std::string message(text);
    message += separator;
    message += detail;
    return message;
}

struct Decoded {
    std::string document;
    std::string error;  // the failure detail; empty on success
};

// Decodes the first gzip member of `file`. The pieces are gathered first and
// joined into one text of exactly the decoded size, so that growing a single
// buffer never holds two copies of the document.
Decoded decode_document(File& file) {
    constexpr std::size_t piece_size = 1 << 20;
    FileSource source(file);
    GzipReader reader(source);
    std::vector<std::unique_ptr<char[]>> pieces;
    std::size_t last_used = piece_size;
    std::size_t total = 0;
    for (;;) {
        if (last_used == piece_size) {
            pieces.push_back(std::make_unique_for_overwrite<char[]>(piece_size));
            last_used = 0;
        }
        const auto count = reader.read(pieces.back().get() + last_used, piece_size - last_used);
        if (const auto* error = std::get_if<std::string>(&count)) return {{}, *error};
        const std::size_t n = std::get<std::size_t>(count);
        if (n == 0) break;
        last_used += n;
        total += n;
    }
    Decoded decoded;
    decoded.document.resize(total);
    char* out = decoded.document.data();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t n = i + 1 == pieces.size() ? last_used : piece_size;
        std::copy_n(pieces[i].get(), n, out);
        out += n;
        pieces[i].reset();
    }
    if (!is_valid_utf8(decoded.document)) return {{}, std::string(invalid_utf8)};
    return decoded;
}

// Compresses `text` into the new file `output`. Returns nothing, or the
// reply's message for a failed write or finish.
std::optional<std::string> write_compressed(File& output, std::string_view text,
                                            const ErrorMessages& errors) {
    FileSink sink(output);
    GzipWriter writer(sink);
    if (auto error = writer.write(text)) return joined(errors.failed_write_compressed, ": ", *error);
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

    Decoded decoded = decode_document(input);
    if (!decoded.error.empty())
        return error_result(joined(joined(errors.failed_decompress, ": ", decoded.error), ". ",
                                   errors.failed_decompress_hint));
    const std::string& document = decoded.document;

    const auto version = detect_project_version(document, messages);
    if (const auto* failure = std::get_if<std::string>(&version)) return error_result(*failure);
    const std::uint32_t v = std::get<std::uint32_t>(version);
    if (v < convertible_version) return {ProcessStatus::already_fixed, messages.success.already_fixed, {}};
    if (v > convertible_version)
        return error_result(joined(errors.unsupported_version, ". ", errors.unsupported_version_hint));
    if (contains_mask2_marker(document)) return error_result(errors.contains_mask2);

    const std::string rewritten = downgrade_version_text(document);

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

    if (auto failure = write_compressed(output, rewritten, errors)) {
        // A cut-short copy would look finished and block every retry; it is
        // ours, since we created it exclusively, so take it away.
        output.close();
        remove_file(output_path);
        return error_result(std::move(*failure));
    }

    return {ProcessStatus::fixed, joined(messages.success.fixed, ": ", output_text), output_text};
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

}  // namespace vlproj
