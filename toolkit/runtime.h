#pragma once
// The runtime that runs an application's tasks away from the GUI thread: an
// asio io_context run by a few worker threads (network, timers, processes)
// and a separate pool for blocking work. A job that throws, or that is dropped
// before it ran because the runtime shut down, ends in a failure text; it
// never takes the program down.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/blocking_pool.h"

namespace asio {
class io_context;
}

namespace toolkit {

struct RuntimeOptions {
  unsigned workers = 0;  // 0: from the number of processors, 2 to 8
  std::size_t max_blocking_threads = 128;
  std::chrono::milliseconds blocking_keep_alive{10'000};
};

class Runtime {
 public:
  using Job = std::move_only_function<void()>;
  using Failed = std::move_only_function<void(std::string)>;

  // Starts the worker threads; the error text says why they could not start.
  static std::expected<std::unique_ptr<Runtime>, std::string> start(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& context();

  // Every job gets a number, from 1 up; failure texts name it.
  std::uint64_t next_job_id();

  // Runs `job` on a worker thread. `failed` is called with the failure text
  // when the job throws or when it is dropped without having run.
  void spawn(std::uint64_t id, Job job, Failed failed);
  // The same on the blocking pool.
  void spawn_blocking(std::uint64_t id, Job job, Failed failed);

  // Stops the workers, drops the jobs that have not started and waits for
  // the blocking jobs that run. Called by the destructor.
  void shutdown();

  std::size_t worker_count() const { return workers_.size(); }

 private:
  Runtime() = default;
  struct Context;
  std::unique_ptr<Context> context_;
  std::vector<std::thread> workers_;
  std::unique_ptr<BlockingPool> blocking_;
  std::atomic<std::uint64_t> ids_{0};
  bool stopped_ = false;
};

// The failure texts of a job.
std::string job_failure_text(std::uint64_t id, const std::exception_ptr& error);
std::string job_cancelled_text(std::uint64_t id);
// A text written as a double-quoted string: the quote, the backslash and
// control characters escaped.
std::string quoted(std::string_view text);

}  // namespace toolkit
