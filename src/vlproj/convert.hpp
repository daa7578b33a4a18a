#pragma once
// process_vlproj_file: one project file from the checks to the written copy.

#include <functional>
#include <string>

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

namespace testing {

// Runs `hook` in each conversion after the input has been read once and the
// copy created, before the input is read again; an empty hook runs nothing.
void set_between_passes_hook(std::function<void()> hook);

}  // namespace testing

}  // namespace vlproj
