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

    // Flushes what was written to storage. Returns nothing, else the error text.
    std::optional<std::string> sync();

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

inline constexpr const char* not_regular_file_text = "not a regular file (a FIFO, socket or device)";

// Opens an existing file for reading, letting other programs read, write and
// delete it meanwhile. A folder is refused with the system's error text; a
// FIFO, socket or device with not_regular_file_text, at once, without
// waiting for a writer.
std::variant<File, std::string> open_for_reading(const std::string& path);

// Creates a new file for writing; fails, never replaces, when the name is
// taken. Other programs may read, write and delete it meanwhile.
std::variant<File, std::string> create_new_file(const std::string& path);

// Removes the file at `path`. Returns nothing on success, else the error text.
std::optional<std::string> remove_file(const std::string& path);

// A new file written out of sight and published under its final name in one
// step that never replaces an entry. Where the system allows, the file has
// no name until then (Linux O_TMPFILE), so a crash leaves nothing; elsewhere
// it is a hidden sibling with a unique name, removed when the file is
// dropped unpublished. Cannot be copied; a moved-from one owns nothing.
class PendingFile {
public:
    PendingFile() = default;
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // Discards the file unless it was published.
    ~PendingFile();

    File& file() { return file_; }
    // The hidden sibling's path; empty for a file without a name.
    const std::string& hidden_path() const { return hidden_path_; }

    // Makes the file visible at its final path and closes it, then flushes
    // the folder. Returns nothing on success, else the error text: the
    // system's "file exists" text when an entry of that name appeared.
    // Flush the file (File::sync) first, so the name never shows a part.
    std::optional<std::string> publish();

private:
    friend std::variant<PendingFile, std::string> create_pending_file(const std::string&, const std::string&,
                                                                      const File&);
    void discard() noexcept;

    File file_;
    std::string folder_;
    std::string final_path_;
    std::string hidden_path_;  // cleared once published: then nothing is discarded
};

// Creates the pending file that becomes `final_path` inside `folder` (empty:
// the current folder), with the permission bits of `like` (the process's
// umask still applies). Returns the file, or the system's error text.
std::variant<PendingFile, std::string> create_pending_file(const std::string& folder,
                                                           const std::string& final_path, const File& like);

namespace detail {

// How many hidden names create_pending_file tries before it gives up.
inline constexpr int hidden_name_attempts = 16;

// A name no one else picks for a pending file's hidden sibling; `salt` (the
// process id) keeps processes apart where the random device is weak.
std::string hidden_sibling_name(std::uint64_t salt);

}  // namespace detail

}  // namespace vlproj
