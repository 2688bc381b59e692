#include "src/torrent/runtime.h"

#include <pthread.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/log.h"
#include "src/i18n.h"
#include "toolkit/runtime.h"

namespace tarnwick {

namespace {
constexpr const char* LOG = "tarnwick::torrent";
}

struct EngineRuntime {
  asio::io_context context;
  asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
  std::vector<std::thread> threads;
};

std::expected<EngineRuntime*, std::string> engine_runtime() {
  // Built once and never shut down: the engine's sessions live until the
  // process ends, and their last references are released on these threads.
  static const std::expected<EngineRuntime*, std::string> built = []() -> std::expected<EngineRuntime*, std::string> {
    try {
      auto* runtime = new EngineRuntime;
      // Requests wait on their sessions' answers (up to two minutes for a
      // magnet's metadata), so there are a few more threads than cores.
      const unsigned count = std::max(4u, std::thread::hardware_concurrency());
      for (unsigned i = 0; i < count; ++i) {
        runtime->threads.emplace_back([runtime] {
          for (;;) {
            try {
              runtime->context.run();
              return;
            } catch (...) {
              // A job's exception never ends a thread of the engine.
            }
          }
        });
      }
      // Named here, before the runtime is handed out, so that every thread
      // carries the name by the time the first request runs.
      for (auto& t : runtime->threads) {
        pthread_setname_np(t.native_handle(), "torrent");
        t.detach();
      }
      return runtime;
    } catch (const std::exception& e) {
      return std::unexpected(std::string(e.what()));
    }
  }();
  return built;
}

void post_engine(EngineRuntime& runtime, std::move_only_function<void()> job, std::chrono::milliseconds delay) {
  auto shared = std::make_shared<std::move_only_function<void()>>(std::move(job));
  if (delay.count() <= 0) {
    asio::post(runtime.context, [shared] { (*shared)(); });
    return;
  }
  auto timer = std::make_shared<asio::steady_timer>(runtime.context, delay);
  timer->async_wait([timer, shared](const std::error_code&) { (*shared)(); });
}

std::string engine_failure_text(const std::exception_ptr& error) {
  static std::atomic<std::uint64_t> ids{0};
  return toolkit::job_failure_text(++ids, error);
}

std::string torrent_stuck_text() { return message_text("torrent-stuck"); }

void log_engine_timeout(std::chrono::milliseconds limit) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  if (seconds > 0) {
    TLOG_WARN(LOG, "The BitTorrent engine took over {}s to answer", seconds);
  } else {
    TLOG_WARN(LOG, "The BitTorrent engine took over {}ms to answer", limit.count());
  }
}

}  // namespace tarnwick
