// The platform-neutral parts of the file seam: moving handles and the
// test hook for failing writes.
#include <atomic>
#include <mutex>

#include "vlproj/file_io.hpp"

namespace vlproj {

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.release();
    }
    return *this;
}

File::~File() { close(); }

namespace {

struct WriteFailure {
    std::mutex lock;
    std::atomic<bool> armed = false;
    std::size_t budget = 0;
    int code = 0;
};

WriteFailure& write_failure() {
    static WriteFailure failure;
    return failure;
}

}  // namespace

namespace testing {

void fail_writes_after(std::size_t budget, int code) {
    auto& failure = write_failure();
    std::lock_guard guard(failure.lock);
    failure.budget = budget;
    failure.code = code;
    failure.armed = true;
}

void clear_write_failure() {
    auto& failure = write_failure();
    std::lock_guard guard(failure.lock);
    failure.armed = false;
}

}  // namespace testing

namespace detail {

std::optional<int> injected_write_failure(std::size_t size) {
    auto& failure = write_failure();
    if (!failure.armed) return std::nullopt;
    std::lock_guard guard(failure.lock);
    if (!failure.armed) return std::nullopt;
    if (size <= failure.budget) {
        failure.budget -= size;
        return std::nullopt;
    }
    failure.budget = 0;
    return failure.code;
}

}  // namespace detail

}  // namespace vlproj
