#pragma once
// Peak resident memory of this process so far (VmHWM), in KiB; -1 where
// /proc does not say.

#include <fstream>
#include <string>

inline long peak_rss_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
