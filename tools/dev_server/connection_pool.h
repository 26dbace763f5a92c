// The content server's task queue: one worker per open connection, up to a
// bound. A kept-alive connection holds its worker while it idles, so a fixed
// pool the size of the machine's cores would leave a client with more
// connections than that waiting for another's keep-alive to run out.
// Workers start when a connection finds none idle and stay until shutdown.
//
//   server.new_task_queue = [] { return new dev_server::ConnectionPool(ConnectionPool::kMaxWorkers); };
//
// Thread-safety: enqueue comes from the accept thread, shutdown from the
// one that stops the server.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace dev_server {

class ConnectionPool : public httplib::TaskQueue {
 public:
  // As many connections as a client of the content update keeps at once, and some.
  static constexpr std::size_t kMaxWorkers = 128;

  explicit ConnectionPool(std::size_t maxWorkers) : maxWorkers_(maxWorkers) {}
  ~ConnectionPool() override { shutdown(); }
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  void enqueue(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // Each waiting task needs an idle worker of its own.
    if (tasks_.size() > idle_ && workers_.size() < maxWorkers_) {
      workers_.emplace_back([this] { Work(); });
    } else {
      wake_.notify_one();
    }
  }

  // Runs what is queued, then ends every worker.
  void shutdown() override {
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      workers.swap(workers_);
    }
    wake_.notify_all();
    for (std::thread& worker : workers) worker.join();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (tasks_.empty()) return;  // stopping
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  const std::size_t maxWorkers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace dev_server
