// The executable folder and error texts from the Windows API.
#include <windows.h>

#include <string_view>

#include "support/platform.hpp"
#include "support/win32_text.hpp"

namespace support {

std::variant<std::filesystem::path, std::string> executable_dir() {
    // The call truncates silently when the buffer is short: grow until it fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(),
                                                  static_cast<DWORD>(buffer.size()));
        if (length == 0) return os_error_text(static_cast<int>(::GetLastError()));
        // A length equal to the buffer size means the name may be cut short, so only a smaller
        // result is taken as whole.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer).parent_path();
        }
        // Starting at MAX_PATH (260) the size doubles through 520, 1040 and on to 33280 before
        // this gives up.
        if (buffer.size() >= 32768) return os_error_text(ERROR_INSUFFICIENT_BUFFER);
        buffer.resize(buffer.size() * 2);
    }
}

std::string os_error_text(int code) {
    wchar_t buffer[2048];
    // Language 0 lets the system choose; a failed call returns 0, which leaves the text empty and
    // gives "Unknown error".
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    std::wstring_view text(buffer, length);
    while (!text.empty() && std::wstring_view(L" \t\r\n").find(text.back()) != text.npos) {
        text.remove_suffix(1);
    }
    const std::string message = text.empty() ? "Unknown error" : wide_to_utf8(text);
    return message + " (os error " + std::to_string(code) + ")";
}

unsigned usable_processors() {
    DWORD_PTR process = 0, system = 0;
    // An empty mask or failed call falls back to the system's processor count.
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        // Each pass clears the lowest set bit, so a mask of binary 1011 takes three passes and
        // counts 3.
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

}  // namespace support
