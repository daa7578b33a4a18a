// The file seam over POSIX calls.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vlproj/file_io.hpp"
#include "support/platform.hpp"

namespace vlproj {

std::variant<std::size_t, std::string> File::read(char* data, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(static_cast<int>(handle_), data, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) return support::os_error_text(errno);
    }
}

std::optional<std::string> File::write_all(const char* data, std::size_t size) {
    if (const auto code = detail::injected_write_failure(size)) return support::os_error_text(*code);
    while (size > 0) {
        const ssize_t count = ::write(static_cast<int>(handle_), data, size);
        if (count < 0) {
            if (errno == EINTR) continue;
            return support::os_error_text(errno);
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return std::nullopt;
}

std::optional<std::string> File::rewind() {
    if (::lseek(static_cast<int>(handle_), 0, SEEK_SET) < 0) return support::os_error_text(errno);
    return std::nullopt;
}

std::optional<std::string> File::close() {
    if (!is_open()) return std::nullopt;
    // POSIX leaves the descriptor closed even when close reports an error.
    const int result = ::close(static_cast<int>(release()));
    if (result < 0 && errno != EINTR) return support::os_error_text(errno);
    return std::nullopt;
}

bool path_metadata_readable(const std::string& path) {
    // The system would stop at a NUL and examine another path.
    if (path.find('\0') != std::string::npos) return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::variant<File, std::string> open_for_reading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return support::os_error_text(errno);
    File file(fd);
    // open() accepts a folder; refuse it here as the open of a file.
    struct stat info {};
    if (::fstat(fd, &info) < 0) return support::os_error_text(errno);
    if (S_ISDIR(info.st_mode)) return support::os_error_text(EISDIR);
    return file;
}

std::variant<File, std::string> create_new_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return support::os_error_text(errno);
    return File(fd);
}

std::optional<std::string> remove_file(const std::string& path) {
    if (::unlink(path.c_str()) < 0) return support::os_error_text(errno);
    return std::nullopt;
}

}  // namespace vlproj
