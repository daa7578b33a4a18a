/*
 * Answers the platform queries from the system: the executable folder from the /proc/self/exe
 * link, error text from strerror, and the processor count from the scheduler affinity mask.
 */
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <system_error>

#include "support/platform.hpp"

namespace support {

std::variant<std::filesystem::path, std::string> executable_dir() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return os_error_text(error.value());
    return exe.parent_path();
}

std::string os_error_text(int code) {
    std::string text = std::strerror(code);
    while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.pop_back();
    return text + " (os error " + std::to_string(code) + ")";
}

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // A failed call or an empty mask falls back to the hardware count, held to at least 1.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace support
