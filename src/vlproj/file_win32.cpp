// The file seam over Windows API calls. Path texts are UTF-8 and become
// UTF-16 here; a text that is not valid UTF-8 names no file.
#include <windows.h>

#include <algorithm>

#include "vlproj/file_io.hpp"
#include "support/platform.hpp"
#include "support/win32_text.hpp"

namespace vlproj {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile take a DWORD count.
constexpr std::size_t max_transfer = std::size_t{1} << 30;

HANDLE handle_of(File::Native native) { return reinterpret_cast<HANDLE>(native); }

std::string last_error_text() { return support::os_error_text(static_cast<int>(::GetLastError())); }

std::variant<File, std::string> open_file(const std::string& path, DWORD access,
                                          DWORD disposition, DWORD flags) {
    const auto wide = support::utf8_to_wide(path);
    if (!wide) return support::os_error_text(ERROR_NO_UNICODE_TRANSLATION);
    const HANDLE handle = ::CreateFileW(wide->c_str(), access, share_all, nullptr,
                                        disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error_text();
    return File(reinterpret_cast<File::Native>(handle));
}

}  // namespace

std::variant<std::size_t, std::string> File::read(char* data, std::size_t size) {
    DWORD count = 0;
    const auto wanted = static_cast<DWORD>(std::min(size, max_transfer));
    if (!::ReadFile(handle_of(handle_), data, wanted, &count, nullptr)) return last_error_text();
    return static_cast<std::size_t>(count);
}

std::optional<std::string> File::write_all(const char* data, std::size_t size) {
    if (const auto code = detail::injected_write_failure(size)) return support::os_error_text(*code);
    while (size > 0) {
        DWORD count = 0;
        const auto chunk = static_cast<DWORD>(std::min(size, max_transfer));
        if (!::WriteFile(handle_of(handle_), data, chunk, &count, nullptr)) {
            return last_error_text();
        }
        data += count;
        size -= count;
    }
    return std::nullopt;
}

std::optional<std::string> File::rewind() {
    if (!::SetFilePointerEx(handle_of(handle_), LARGE_INTEGER{}, nullptr, FILE_BEGIN)) {
        return last_error_text();
    }
    return std::nullopt;
}

std::optional<std::string> File::close() {
    if (!is_open()) return std::nullopt;
    if (!::CloseHandle(handle_of(release()))) return last_error_text();
    return std::nullopt;
}

bool path_metadata_readable(const std::string& path) {
    // The system would stop at a NUL and examine another path.
    if (path.find('\0') != std::string::npos) return false;
    // Opening with no access reaches the target of a link; the backup flag
    // lets folders open too.
    auto opened = open_file(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    auto* file = std::get_if<File>(&opened);
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION info;
    return ::GetFileInformationByHandle(handle_of(file->native()), &info) != 0;
}

std::variant<File, std::string> open_for_reading(const std::string& path) {
    // Without the backup flag a folder is refused with access denied.
    return open_file(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

std::variant<File, std::string> create_new_file(const std::string& path) {
    // A dangling link of that name counts as taken rather than being followed.
    return open_file(path, GENERIC_WRITE, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
}

std::optional<std::string> remove_file(const std::string& path) {
    const auto wide = support::utf8_to_wide(path);
    if (!wide) return support::os_error_text(ERROR_NO_UNICODE_TRANSLATION);
    if (!::DeleteFileW(wide->c_str())) return last_error_text();
    return std::nullopt;
}

}  // namespace vlproj
