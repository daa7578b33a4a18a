/*
 * Worker threads take std::function tasks from a deque guarded by lock_ and wait on wake_ while it
 * is empty; the destructor sets stopping_, wakes all of them and joins.
 */
#include "vlproj/thread_pool.hpp"

#include "support/platform.hpp"

namespace vlproj {

ThreadPool::ThreadPool(unsigned threads) {
    // A request for zero threads still gets one worker.
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void ThreadPool::submit(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void ThreadPool::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !tasks_.empty(); });
            // A worker returns only once stopping_ is set and the queue is empty, so queued tasks
            // are drained before the join.
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

ThreadPool& compression_pool() {
    static ThreadPool pool(support::usable_processors());
    return pool;
}

}  // namespace vlproj
