#pragma once
// What the core and the shell need from the operating system beyond files.

#include <filesystem>
#include <string>
#include <variant>

namespace support {

// The folder that holds the running executable, or the system's error text.
std::variant<std::filesystem::path, std::string> executable_dir();

// The system's message for an error code, trailing white space removed,
// followed by " (os error N)".
std::string os_error_text(int code);

// How many processors this process may run on (at least 1): the affinity
// mask, not the machine's count, so a pinned process sizes its pools to it.
unsigned usable_processors();

}  // namespace support
