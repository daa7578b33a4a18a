#pragma once
// The program's two page commands and the router that starts them.

#include <string>

#include "shell/app.hpp"

namespace rollquill {

// Takes the call and starts its command as a detached task on the async
// runtime when the name is exactly "get_ui_messages" or
// "process_vlproj_file", and returns true; returns false without answering
// for any other name. Never waits for the task.
bool dispatch_command(shell::App& app, shell::PageCall call);

// The command bodies as the tasks run them: the reply as JSON text, read from
// the catalogue in the app's shared state.
std::string get_ui_messages(shell::App& app);
std::string process_vlproj_file(shell::App& app, const std::string& file_path);

}  // namespace rollquill
