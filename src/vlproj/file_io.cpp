// The platform-neutral parts of the file seam: moving handles, naming
// hidden siblings.
#include "vlproj/file_io.hpp"

#include <cstdio>
#include <random>

namespace vlproj {

std::string detail::hidden_sibling_name(std::uint64_t salt) {
    // Seeded once per thread; each call draws the next value, printed as 16 hex digits.
    static thread_local std::mt19937_64 random(std::random_device{}() ^ salt);
    char name[64];
    std::snprintf(name, sizeof name, ".rollquill-%016llx.tmp", static_cast<unsigned long long>(random()));
    return name;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The old handle is closed first so it is not leaked. The self check keeps a file from
        // closing the handle it would take.
        close();
        handle_ = other.release();
    }
    return *this;
}

File::~File() { close(); }

PendingFile::PendingFile(PendingFile&& other) noexcept
    : file_(std::move(other.file_)),
      folder_(std::move(other.folder_)),
      final_path_(std::move(other.final_path_)),
      hidden_path_(std::move(other.hidden_path_)) {
    other.hidden_path_.clear();  // nothing left for the moved-from one to discard
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        // This object's own unpublished file is dropped before it takes over the other's.
        discard();
        file_ = std::move(other.file_);
        folder_ = std::move(other.folder_);
        final_path_ = std::move(other.final_path_);
        hidden_path_ = std::move(other.hidden_path_);
        other.hidden_path_.clear();
    }
    return *this;
}

PendingFile::~PendingFile() { discard(); }

// Errors from the removal are ignored. Clearing the path makes a later discard do nothing. A file
// without a name needs only the close to vanish.
void PendingFile::discard() noexcept {
    file_.close();
    if (!hidden_path_.empty()) remove_file(hidden_path_);
    hidden_path_.clear();
}

}  // namespace vlproj
