#include "toolkit/blocking_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace toolkit {

struct BlockingPool::Shared {
  std::mutex mutex;
  std::condition_variable work;      // a job waits, or shutting down
  std::condition_variable finished;  // a thread ended
  std::deque<Job> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  std::size_t max_threads = 1;
  std::chrono::milliseconds keep_alive{0};
  bool stopping = false;
};

namespace {

// Each thread holds the shared state itself, so that the pool object may go
// away while a thread that has just ended is still unwinding.
void worker(std::shared_ptr<BlockingPool::Shared> s) {
  std::unique_lock lock(s->mutex);
  for (;;) {
    if (s->queue.empty() && !s->stopping) {
      ++s->idle;
      const bool woke = s->work.wait_for(lock, s->keep_alive, [&] { return !s->queue.empty() || s->stopping; });
      --s->idle;
      if (!woke) break;  // idle for too long
    }
    if (s->stopping) break;
    BlockingPool::Job job = std::move(s->queue.front());
    s->queue.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // destroyed outside the lock
    lock.lock();
  }
  --s->threads;
  s->finished.notify_all();
}

}  // namespace

BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds keep_alive)
    : shared_(std::make_shared<Shared>()) {
  shared_->max_threads = max_threads == 0 ? 1 : max_threads;
  shared_->keep_alive = keep_alive;
}

BlockingPool::~BlockingPool() { shutdown(); }

bool BlockingPool::submit(Job job) {
  auto& s = *shared_;
  std::unique_lock lock(s.mutex);
  if (s.stopping) {
    lock.unlock();
    job = nullptr;
    return false;
  }
  s.queue.push_back(std::move(job));
  if (s.idle >= s.queue.size() || s.threads >= s.max_threads) {
    s.work.notify_one();
    return true;
  }
  ++s.threads;
  lock.unlock();
  std::thread(worker, shared_).detach();
  return true;
}

void BlockingPool::shutdown() {
  auto& s = *shared_;
  std::deque<Job> dropped;
  {
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    dropped.swap(s.queue);
    s.work.notify_all();
  }
  dropped.clear();  // the jobs' destructors may report that they never ran
  std::unique_lock lock(s.mutex);
  s.finished.wait(lock, [&] { return s.threads == 0; });
}

std::size_t BlockingPool::thread_count() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->threads;
}

}  // namespace toolkit
