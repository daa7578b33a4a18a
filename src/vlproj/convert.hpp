#pragma once
// process_vlproj_file: one project file from the checks to the written copy.

#include <functional>
#include <memory>
#include <string>

#include "vlproj/gzip_writer.hpp"
#include "vlproj/messages.hpp"

namespace vlproj {

enum class ProcessStatus { fixed, already_fixed, error };

struct ProcessResult {
    ProcessStatus status = ProcessStatus::error;
    std::string message;
    std::string output_path;   // only meaningful for ProcessStatus::fixed
    std::string written_path;  // the same path as the file system names it: its bytes, not text
};

// Converts the project at `file_path`; every outcome, failures included, is a result.
ProcessResult process_vlproj_file(const Messages& messages, const std::string& file_path);

// {"status":...,"message":...[,"output_path":...]}, compact, keys in this order.
std::string write_process_result(const ProcessResult& result);

// Where the copy's compressed bytes go on their way to its file: given the
// sink that writes the file, returns the sink to write to instead (one that
// passes the bytes on to it, after whatever it does of its own).
using CopySinkFilter = std::function<std::unique_ptr<ByteSink>(ByteSink& file)>;

// process_vlproj_file with the copy's bytes passing through `filter`.
ProcessResult process_vlproj_file(const Messages& messages, const std::string& file_path,
                                  const CopySinkFilter& filter);

}  // namespace vlproj
