#pragma once
// Threads for work that blocks (files, child processes, CPU-heavy steps). The
// pool starts a thread whenever every thread is busy, up to a cap, and lets a
// thread go after it has been idle for a while.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace toolkit {

class BlockingPool {
 public:
  using Job = std::move_only_function<void()>;

  BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive);
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Queues a job. After shutdown the job is destroyed without running and
  // false is returned.
  bool submit(Job job);
  // Destroys the jobs that have not started, lets running ones finish and
  // waits for every thread to end. Safe to call more than once.
  void shutdown();

  std::size_t thread_count() const;

 struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace toolkit
