#pragma once
// A fixed set of worker threads running queued tasks, for compression.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vlproj {

class ThreadPool {
public:
    explicit ThreadPool(unsigned threads);
    // Runs the tasks still queued, then joins the threads.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void submit(std::function<void()> task);
    unsigned size() const { return static_cast<unsigned>(threads_.size()); }

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The core's own pool, one thread per core of the machine, made on first use.
ThreadPool& compression_pool();

}  // namespace vlproj
