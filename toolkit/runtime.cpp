/*
 * Runs jobs either on an asio io_context drained by worker threads or on a BlockingPool, each
 * wrapped in Guarded. A job that throws becomes a failure text, and a job whose wrapper is
 * destroyed unrun becomes a cancellation text. shutdown must stop and join the workers and the
 * pool before destroying the context, because that destruction is what reports the unrun handlers.
 */
#include "toolkit/runtime.h"

#include <fmt/format.h>

#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <optional>
#include <system_error>
#include <utility>

namespace toolkit {

// The work guard keeps run() from returning while the queue is empty; it is optional so shutdown
// can drop it.
struct Runtime::Context {
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
};

namespace {

// Carries a job to its thread. If it is destroyed before it ran (the runtime
// shut down), it reports the cancellation.
struct Guarded {
  std::uint64_t id = 0;
  Runtime::Job job;
  Runtime::Failed failed;
  bool armed = true;

  Guarded(std::uint64_t id, Runtime::Job job, Runtime::Failed failed)
      : id(id), job(std::move(job)), failed(std::move(failed)) {}
  // The moved-from copy is disarmed, so only the last holder of the job reports a cancellation
  // when asio or the pool moves it.
  Guarded(Guarded&& o) noexcept
      : id(o.id), job(std::move(o.job)), failed(std::move(o.failed)), armed(std::exchange(o.armed, false)) {}
  Guarded& operator=(Guarded&&) = delete;
  ~Guarded() {
    if (armed && failed) {
      try {
        failed(job_cancelled_text(id));
      } catch (...) {
      }
    }
  }

  void operator()() {
    // Disarmed before running, so a job that ran, even one that threw, never also reports a
    // cancellation.
    armed = false;
    try {
      job();
    } catch (...) {
      auto text = job_failure_text(id, std::current_exception());
      if (failed) {
        try {
          failed(std::move(text));
        } catch (...) {
        }
      }
    }
  }
};

}  // namespace

std::expected<std::unique_ptr<Runtime>, std::string> Runtime::start(RuntimeOptions options) {
  std::unique_ptr<Runtime> rt(new Runtime());
  try {
    rt->context_ = std::make_unique<Context>();
    rt->context_->guard.emplace(rt->context_->io.get_executor());
    unsigned n = options.workers;
    // hardware_concurrency may report 0, which the clamp turns into 2; a 16-core machine gets 8.
    if (n == 0) n = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    for (unsigned i = 0; i < n; ++i) rt->workers_.emplace_back([io = &rt->context_->io] { io->run(); });
    rt->blocking_ = std::make_unique<BlockingPool>(options.max_blocking_threads, options.blocking_keep_alive);
  } catch (const std::system_error& e) {
    // Joins any workers already started, so no thread is destroyed while still joinable.
    rt->shutdown();
    return std::unexpected(std::string(e.what()));
  }
  return rt;
}

Runtime::~Runtime() { shutdown(); }

asio::io_context& Runtime::context() { return context_->io; }

// fetch_add returns the old value, so the first id is 1; relaxed order suffices because only
// uniqueness matters.
std::uint64_t Runtime::next_job_id() { return ids_.fetch_add(1, std::memory_order_relaxed) + 1; }

void Runtime::spawn(std::uint64_t id, Job job, Failed failed) {
  asio::post(context_->io, Guarded(id, std::move(job), std::move(failed)));
}

void Runtime::spawn_blocking(std::uint64_t id, Job job, Failed failed) {
  Guarded guarded(id, std::move(job), std::move(failed));
  blocking_->submit([g = std::move(guarded)]() mutable { g(); });
}

void Runtime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  if (context_) {
    context_->guard.reset();
    // stop makes run return even with handlers still queued, which is what leaves them unrun.
    context_->io.stop();
  }
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
  workers_.clear();
  if (blocking_) blocking_->shutdown();
  // Handlers that never ran are destroyed with the context and report that.
  context_.reset();
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string job_failure_text(std::uint64_t id, const std::exception_ptr& error) {
  try {
    // Rethrowing is how the stored exception's type is inspected; any type not caught below gives
    // the text without a message.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fmt::format("task {} panicked with message {}", id, quoted(e.what()));
  } catch (const std::string& s) {
    return fmt::format("task {} panicked with message {}", id, quoted(s));
  } catch (const char* s) {
    return fmt::format("task {} panicked with message {}", id, quoted(s ? s : ""));
  } catch (...) {
  }
  return fmt::format("task {} panicked", id);
}

std::string job_cancelled_text(std::uint64_t id) { return fmt::format("task {} was cancelled", id); }

}  // namespace toolkit
