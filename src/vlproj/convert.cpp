#include "vlproj/convert.hpp"

#include <memory>
#include <string_view>

#include "vlproj/file_io.hpp"
#include "vlproj/gzip_reader.hpp"
#include "vlproj/gzip_writer.hpp"
#include "vlproj/inflater.hpp"
#include "vlproj/json_text.hpp"
#include "vlproj/paths.hpp"
#include "vlproj/probe.hpp"
#include "vlproj/stream_scan.hpp"
#include "vlproj/thread_pool.hpp"
#include "support/utf8.hpp"

// The input is decoded once and never held whole. Each decoded piece feeds
// the checks (UTF-8, the version probe, the marker test) and, as soon as the
// probe answers 44, the rewrite and the compression on the core's pool, into
// a pending file that nobody can see. The reply is still decided in the
// order of the checks; only a copy that passed them all, complete and
// flushed, is published, and any other outcome discards it.

namespace vlproj {

namespace {

constexpr std::uint32_t convertible_version = 44;
constexpr std::string_view project_extension = "vlproj";
constexpr std::string_view output_suffix = "_fixed.vlproj";
constexpr std::string_view fallback_stem = "project";
constexpr std::string_view invalid_utf8 = "stream did not contain valid UTF-8";
constexpr std::size_t piece_size = 256 * 1024;
// Decoded text kept while the probe has not answered yet. A project whose
// Project tag lies further in is read a second time instead.
constexpr std::size_t held_limit = 1 << 20;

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

// Where the copy will be written, when the input's path allows one.
struct Target {
    std::string folder;
    std::string path;
    std::string text;  // the path as the reply shows it
};

std::optional<Target> copy_target(const std::string& file_path) {
    constexpr PathStyle style = native_path_style;
    const auto folder = folder_part(file_path, style);
    if (!folder) return std::nullopt;
    std::string name = stem_text(stem(file_path, style)).value_or(std::string(fallback_stem));
    name += output_suffix;
    Target target{std::string(*folder), join_path(*folder, name, style), {}};
    target.text = path_text(target.path);
    return target;
}

// The copy being written: rewritten pieces compressed into a pending file.
// Failures are kept, not answered: the checks decide first which reply wins.
class Copy {
public:
    Copy(const Target& target, const File& input, const CopySinkFilter& filter) {
        auto created = create_pending_file(target.folder, target.path, input);
        if (auto* error = std::get_if<std::string>(&created)) {
            create_error_ = std::move(*error);
            return;
        }
        pending_ = std::move(std::get<PendingFile>(created));
        file_sink_.emplace(pending_.file());
        if (filter) filtered_ = filter(*file_sink_);
        writer_.emplace(filtered_ ? *filtered_ : static_cast<ByteSink&>(*file_sink_), compression_pool());
        rewriter_.emplace([this](std::string_view text) {
            if (!write_error_) write_error_ = writer_->write(text);
        });
    }

    // False when the pending file could not be made.
    bool started() const { return writer_.has_value(); }

    // Rewrites and compresses the next piece, changing it in place.
    void feed(char* data, std::size_t size) {
        if (writer_ && !write_error_) rewriter_->feed(data, size);
    }

    // Completes the copy and publishes it. Returns nothing, or the reply's message.
    std::optional<std::string> publish(const ErrorMessages& errors) {
        if (create_error_) return joined(errors.failed_create_output, ": ", *create_error_);
        rewriter_->finish();
        if (!write_error_) write_error_ = writer_->write_pending();
        if (write_error_) return joined(errors.failed_write_compressed, ": ", *write_error_);
        if (auto error = writer_->finish()) return joined(errors.failed_finalize_compression, ": ", *error);
        if (auto error = pending_.file().sync()) return joined(errors.failed_finalize_compression, ": ", *error);
        if (auto error = pending_.publish()) return joined(errors.failed_create_output, ": ", *error);
        return std::nullopt;
    }

private:
    std::optional<std::string> create_error_;
    std::optional<std::string> write_error_;
    PendingFile pending_;
    std::optional<FileSink> file_sink_;
    std::unique_ptr<ByteSink> filtered_;
    // Declared after the sinks: its blocks are waited for before they go.
    std::optional<ParallelGzipWriter> writer_;
    std::optional<VersionRewriter> rewriter_;
};

// Decodes the rest of the first member into `piece`, one piece at a time,
// handing each piece's size to `take`. Returns the failure detail, or
// nothing once the member ended soundly.
template <class Take>
std::optional<std::string> decode_pieces(GzipReader& reader, char* piece, Take&& take) {
    for (;;) {
        auto count = reader.read(piece, piece_size);
        if (auto* error = std::get_if<std::string>(&count)) return std::move(*error);
        const std::size_t n = std::get<std::size_t>(count);
        if (n == 0) return std::nullopt;
        take(n);
    }
}

using ProbeResult = std::variant<std::uint32_t, std::string>;

// What reading the input once found.
struct Reading {
    std::string decode_error;  // the failure detail; empty when the stream is sound
    ProbeResult version;
    bool marker = false;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::unique_ptr<Copy> copy;  // the copy written meanwhile, if it could start
};

// Decodes the whole first member: framing, checksums, UTF-8, the version
// probe (fed only until it answers) and the marker test; a version-44
// project is copied meanwhile when the probe answers early enough.
Reading read_input(File& input, char* piece, const Messages& messages, const std::optional<Target>& target,
                   const CopySinkFilter& filter) {
    FileSource source(input);
    GzipReader reader(source);
    support::Utf8Validator utf8;
    MarkerScanner marker;
    ProjectVersionProbe probe(messages);
    std::optional<ProbeResult> version;
    std::string held;  // the text so far, while the probe has not answered
    bool holding = true;
    Reading reading;

    // Once the version is known: copy a version-44 project, from the start,
    // unless the copy's name is taken already (the reply then says so).
    auto decide = [&] {
        holding = false;
        const auto* number = std::get_if<std::uint32_t>(&*version);
        if (target && number && *number == convertible_version && !marker.found() &&
            !path_metadata_readable(target->path)) {
            reading.copy = std::make_unique<Copy>(*target, input, filter);
            reading.copy->feed(held.data(), held.size());
        }
        std::string().swap(held);
    };

    auto error = decode_pieces(reader, piece, [&](std::size_t n) {
        const std::string_view text(piece, n);
        utf8.feed(text);
        marker.feed(text);
        if (!version) version = probe.feed(text, false);
        if (holding) {
            if (!version && held.size() + n > held_limit) {
                holding = false;
                std::string().swap(held);
            } else {
                held.append(text);
                if (version) decide();
            }
        } else if (reading.copy) {
            // A marker means no copy whatever else the checks find.
            if (marker.found()) reading.copy.reset();
            else reading.copy->feed(piece, n);
        }
    });
    if (error) {
        reading.decode_error = std::move(*error);
        return reading;
    }
    if (!utf8.finish_valid()) {
        reading.decode_error = invalid_utf8;
        return reading;
    }
    if (!version) version = probe.feed({}, true);
    if (holding) decide();
    reading.version = std::move(*version);
    reading.marker = marker.found();
    reading.crc = reader.crc32();
    reading.size = reader.size();
    return reading;
}

// Decodes the input again into a new copy, for a project whose version was
// found too far in to start the copy during the first read. Returns the
// copy, or the reply's message.
std::variant<std::unique_ptr<Copy>, std::string> read_again(File& input, char* piece, const Reading& first,
                                                            const Target& target, const CopySinkFilter& filter,
                                                            const ErrorMessages& errors) {
    if (auto error = input.rewind()) return decompress_failure(errors, *error);
    auto copy = std::make_unique<Copy>(target, input, filter);
    if (!copy->started()) return copy;
    FileSource source(input);
    GzipReader reader(source);
    if (auto error = decode_pieces(reader, piece, [&](std::size_t n) { copy->feed(piece, n); }))
        return decompress_failure(errors, *error);
    // The input changed since the first read.
    if (reader.crc32() != first.crc || reader.size() != first.size)
        return decompress_failure(errors, gzip_error::bad_checksum);
    return copy;
}

// The detail of a failed decode as zlib words it. The fast inflater decodes
// on through Huffman codes that zlib refuses as incomplete, and so fails
// later, at the trailer or the end of the data; on those two failures the
// input is decoded once more with zlib, which names the corrupt data.
std::string decode_failure_detail(File& input, char* piece, std::string detail) {
#ifdef ROLLQUILL_HAVE_ISAL
    if (detail != gzip_error::unexpected_end && detail != gzip_error::bad_checksum) return detail;
    if (input.rewind()) return detail;
    FileSource source(input);
    GzipReader reader(source, make_zlib_inflater());
    const auto error = decode_pieces(reader, piece, [](std::size_t) {});
    return error == gzip_error::corrupt_deflate ? *error : detail;
#else
    (void)input;
    (void)piece;
    return detail;
#endif
}

}  // namespace

ProcessResult process_vlproj_file(const Messages& messages, const std::string& file_path) {
    return process_vlproj_file(messages, file_path, {});
}

ProcessResult process_vlproj_file(const Messages& messages, const std::string& file_path,
                                  const CopySinkFilter& filter) {
    const ErrorMessages& errors = messages.errors;

    if (!path_metadata_readable(file_path)) return error_result(errors.file_not_exists);

    if (extension(file_path, native_path_style) != project_extension) return error_result(errors.not_vlproj_file);

    auto opened = open_for_reading(file_path);
    if (const auto* error = std::get_if<std::string>(&opened))
        return error_result(joined(errors.failed_open_file, ": ", *error));
    File& input = std::get<File>(opened);

    const std::optional<Target> target = copy_target(file_path);
    const auto piece = std::make_unique_for_overwrite<char[]>(piece_size);
    Reading reading = read_input(input, piece.get(), messages, target, filter);
    if (!reading.decode_error.empty())
        return error_result(decompress_failure(errors, decode_failure_detail(input, piece.get(), reading.decode_error)));

    if (const auto* failure = std::get_if<std::string>(&reading.version)) return error_result(*failure);
    const std::uint32_t version = std::get<std::uint32_t>(reading.version);
    if (version < convertible_version)
        return {ProcessStatus::already_fixed, messages.success.already_fixed, {}, {}};
    if (version > convertible_version)
        return error_result(joined(errors.unsupported_version, ". ", errors.unsupported_version_hint));
    if (reading.marker) return error_result(errors.contains_mask2);

    if (!target) return error_result(errors.no_parent_dir);

    if (path_metadata_readable(target->path))
        return error_result(joined(joined(errors.output_exists, ": ", target->text), ". ",
                                   errors.output_exists_hint));

    std::unique_ptr<Copy> copy = std::move(reading.copy);
    if (!copy) {
        auto again = read_again(input, piece.get(), reading, *target, filter, errors);
        if (auto* failure = std::get_if<std::string>(&again)) return error_result(std::move(*failure));
        copy = std::move(std::get<std::unique_ptr<Copy>>(again));
    }
    if (auto failure = copy->publish(errors)) return error_result(std::move(*failure));

    return {ProcessStatus::fixed, joined(messages.success.fixed, ": ", target->text), target->text, target->path};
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
