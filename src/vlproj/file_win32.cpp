// The file seam over Windows API calls. Path texts are UTF-8 and become
// UTF-16 here; a text that is not valid UTF-8 names no file.
#include <windows.h>

#include <algorithm>

#include "vlproj/file_io.hpp"
#include "support/platform.hpp"
#include "support/win32_text.hpp"
#include "vlproj/paths.hpp"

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

std::optional<std::string> File::sync() {
    if (!::FlushFileBuffers(handle_of(handle_))) return last_error_text();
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
    auto opened = open_file(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (const auto* file = std::get_if<File>(&opened)) {
        // A pipe or a console device would wait for input.
        if (::GetFileType(handle_of(file->native())) != FILE_TYPE_DISK) return std::string(not_regular_file_text);
    }
    return opened;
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

// Windows has no anonymous files: the pending file is a hidden sibling,
// shared like every file of ours, and removed on every way out but publish.
std::variant<PendingFile, std::string> create_pending_file(const std::string& folder,
                                                           const std::string& final_path, const File&) {
    PendingFile pending;
    pending.folder_ = folder;
    pending.final_path_ = final_path;
    for (int attempt = 0;; ++attempt) {
        std::string hidden = join_path(folder, detail::hidden_sibling_name(::GetCurrentProcessId()), PathStyle::windows);
        auto created = open_file(hidden, GENERIC_WRITE, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT);
        if (auto* file = std::get_if<File>(&created)) {
            pending.file_ = std::move(*file);
            pending.hidden_path_ = std::move(hidden);
            return pending;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS || attempt + 1 == detail::hidden_name_attempts)
            return std::get<std::string>(created);
    }
}

std::optional<std::string> PendingFile::publish() {
    const auto hidden = support::utf8_to_wide(hidden_path_);
    const auto target = support::utf8_to_wide(final_path_);
    if (!hidden || !target) return support::os_error_text(ERROR_NO_UNICODE_TRANSLATION);
    if (auto error = file_.close()) return error;
    ::SetFileAttributesW(hidden->c_str(), FILE_ATTRIBUTE_NORMAL);
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a taken name.
    if (!::MoveFileExW(hidden->c_str(), target->c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = ::GetLastError();
        // Answered as the exclusive create of that name would answer.
        return support::os_error_text(static_cast<int>(code == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : code));
    }
    hidden_path_.clear();
    return std::nullopt;
}

}  // namespace vlproj
