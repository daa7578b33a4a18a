/*
 * Runs fire-and-forget tasks on an asio thread pool kept behind a pointer, so the header needs no
 * asio includes.
 */
#include "shell/runtime.hpp"

#include <algorithm>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace shell {

struct AsyncRuntime::Pool {
    explicit Pool(std::size_t threads) : pool(threads) {}
    asio::thread_pool pool;
};

AsyncRuntime::AsyncRuntime(std::size_t threads) {
    // Zero becomes the hardware thread count but never fewer than two.
    if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
    pool_ = std::make_unique<Pool>(threads);
}

AsyncRuntime::~AsyncRuntime() {
    // stop keeps queued tasks from starting; join then waits for the running ones.
    pool_->pool.stop();
    pool_->pool.join();
}

void AsyncRuntime::spawn(std::function<void()> task) {
    asio::post(pool_->pool, std::move(task));
}

}  // namespace shell
