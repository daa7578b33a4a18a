#pragma once
// The one seam between the core and the operating system's file calls.
// Paths are UTF-8 texts as the page sends them; errors are os_error_text
// wording. Each platform implements this header in file_<platform>.cpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vlproj {

// An open file. Owns its handle; cannot be copied; a moved-from file is
// closed. The destructor closes and ignores any error.
class File {
public:
    // The handle value: a descriptor on POSIX, a HANDLE on Windows; -1 is none.
    using Native = std::intptr_t;
    static constexpr Native no_handle = -1;

    File() = default;
    explicit File(Native handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(other.release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool is_open() const { return handle_ != no_handle; }
    Native native() const { return handle_; }

    // Reads up to `size` bytes into `data`. Returns the count read (0 at the
    // end of the file) or the system's error text.
    std::variant<std::size_t, std::string> read(char* data, std::size_t size);

    // Writes all `size` bytes. Returns nothing on success, else the error text.
    std::optional<std::string> write_all(const char* data, std::size_t size);

    // Moves back to the start of the file, so it can be read again.
    std::optional<std::string> rewind();

    // Closes the handle (once). Returns nothing on success, else the error text.
    std::optional<std::string> close();

private:
    Native release() noexcept {
        const Native handle = handle_;
        handle_ = no_handle;
        return handle;
    }

    Native handle_ = no_handle;
};

// True when the metadata of `path` can be read, following symbolic links:
// a file, a folder or anything else stands there and may be examined.
bool path_metadata_readable(const std::string& path);

// Opens an existing file for reading, letting other programs read, write and
// delete it meanwhile. A folder is refused with the system's error text.
std::variant<File, std::string> open_for_reading(const std::string& path);

// Creates a new file for writing; fails, never replaces, when the name is
// taken. Other programs may read, write and delete it meanwhile.
std::variant<File, std::string> create_new_file(const std::string& path);

// Removes the file at `path`. Returns nothing on success, else the error text.
std::optional<std::string> remove_file(const std::string& path);

namespace testing {

// Makes File::write_all fail with the system error `code` once `budget` more
// bytes have been written by any file; remove with clear_write_failure.
void fail_writes_after(std::size_t budget, int code);
void clear_write_failure();

}  // namespace testing

namespace detail {

// Called by each platform's write_all before it writes `size` bytes: the
// error code to fail with, if the test hook says so.
std::optional<int> injected_write_failure(std::size_t size);

}  // namespace detail

}  // namespace vlproj
