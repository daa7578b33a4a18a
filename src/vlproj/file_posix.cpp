// The file seam over POSIX calls, with Linux's anonymous files where the
// file system has them.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vlproj/file_io.hpp"
#include "support/platform.hpp"
#include "vlproj/paths.hpp"

namespace vlproj {

namespace {

constexpr mode_t default_mode = 0666;

int fd_of(const File& file) { return static_cast<int>(file.native()); }

std::optional<std::string> last_error() { return support::os_error_text(errno); }

mode_t permission_bits(const File& like) {
    struct stat info {};
    if (::fstat(fd_of(like), &info) < 0) return default_mode;
    return info.st_mode & 0777;
}

std::string folder_or_current(const std::string& folder) { return folder.empty() ? "." : folder; }

// After a name changed in it, so that the change outlives a power cut. Some
// file systems cannot flush a folder; the copy is in place either way.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder_or_current(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Gives the hidden sibling its final name without replacing anything: an
// atomic rename that refuses a taken name, else a hard link, else (exFAT
// has neither) the name claimed by an exclusive create of our own and then
// replaced by the rename, the one step in which a crash could leave an
// empty file under the final name.
std::optional<std::string> publish_sibling(const std::string& hidden, const std::string& final_path, mode_t mode) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return last_error();
#endif
    if (::link(hidden.c_str(), final_path.c_str()) == 0) {
        ::unlink(hidden.c_str());
        return std::nullopt;
    }
    if (errno == EEXIST) return last_error();
    const int claim = ::open(final_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (claim < 0) return last_error();
    ::close(claim);
    if (::rename(hidden.c_str(), final_path.c_str()) == 0) return std::nullopt;
    const auto error = last_error();
    ::unlink(final_path.c_str());
    return error;
}

}  // namespace

std::variant<std::size_t, std::string> File::read(char* data, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(static_cast<int>(handle_), data, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) return support::os_error_text(errno);
    }
}

std::optional<std::string> File::write_all(const char* data, std::size_t size) {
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

std::optional<std::string> File::sync() {
    if (::fsync(static_cast<int>(handle_)) < 0) return support::os_error_text(errno);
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
    // Without O_NONBLOCK, opening a FIFO waits for a writer, maybe for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        // A socket cannot be opened at all (ENXIO); say what it is instead.
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return std::string(not_regular_file_text);
        return support::os_error_text(code);
    }
    File file(fd);
    // open() accepts a folder; refuse it here as the open of a file.
    struct stat info {};
    if (::fstat(fd, &info) < 0) return support::os_error_text(errno);
    if (S_ISDIR(info.st_mode)) return support::os_error_text(EISDIR);
    if (!S_ISREG(info.st_mode)) return std::string(not_regular_file_text);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return support::os_error_text(errno);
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

std::variant<PendingFile, std::string> create_pending_file(const std::string& folder,
                                                           const std::string& final_path, const File& like) {
    const mode_t mode = permission_bits(like);
    PendingFile pending;
    pending.folder_ = folder;
    pending.final_path_ = final_path;
#ifdef O_TMPFILE
    const int anonymous = ::open(folder_or_current(folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (anonymous >= 0) {
        pending.file_ = File(anonymous);
        return pending;
    }
    // The file system has no anonymous files (exFAT, FAT, many network
    // file systems; EISDIR from kernels that predate them).
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return support::os_error_text(errno);
#endif
    for (int attempt = 0;; ++attempt) {
        std::string hidden = join_path(folder, detail::hidden_sibling_name(::getpid()), PathStyle::posix);
        const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            pending.file_ = File(fd);
            pending.hidden_path_ = std::move(hidden);
            return pending;
        }
        if (errno != EEXIST || attempt + 1 == detail::hidden_name_attempts) return support::os_error_text(errno);
    }
}

std::optional<std::string> PendingFile::publish() {
    std::optional<std::string> error;
    if (hidden_path_.empty()) {
        // Linking through /proc needs no privilege; AT_EMPTY_PATH serves
        // where /proc is not mounted.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_of(file_));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, final_path_.c_str(), AT_SYMLINK_FOLLOW) < 0) {
            const int code = errno;
            error = support::os_error_text(code);
            if (code == ENOENT && ::access("/proc/self/fd", F_OK) != 0 &&
                ::linkat(fd_of(file_), "", AT_FDCWD, final_path_.c_str(), AT_EMPTY_PATH) == 0)
                error.reset();
        }
    } else {
        error = publish_sibling(hidden_path_, final_path_, permission_bits(file_));
    }
    if (error) return error;
    hidden_path_.clear();
    // The data was flushed before; once the name is in place the copy stands,
    // whatever close says.
    file_.close();
    sync_folder(folder_);
    return std::nullopt;
}

}  // namespace vlproj
