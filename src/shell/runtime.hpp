#pragma once
// The async runtime: a pool of worker threads on which page commands run detached.

#include <cstddef>
#include <functional>
#include <memory>

namespace shell {

class AsyncRuntime {
public:
    // `threads` 0 means one per hardware thread.
    explicit AsyncRuntime(std::size_t threads = 0);
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;
    // Lets tasks that are running finish; tasks not yet started are dropped.
    ~AsyncRuntime();

    // Starts `task` on a worker thread and returns at once; nobody waits for
    // it, cancels it or reads its end.
    void spawn(std::function<void()> task);

private:
    struct Pool;
    std::unique_ptr<Pool> pool_;
};

}  // namespace shell
