#pragma once
// The BitTorrent engine's own runtime and the bounded request: every engine
// request runs on the engine's threads ("torrent") while its caller waits
// with a deadline; a request that passes its limit marks the engine handle
// stuck, so that no later request of that handle waits for it again.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace tarnwick {

// Set by the first request of an engine handle that passes its limit; never cleared.
using StuckFlag = std::shared_ptr<std::atomic<bool>>;

// The limits of the engine requests. Tests shorten them.
struct EngineLimits {
  std::chrono::milliseconds request{30'000};    // every request but the metadata wait
  std::chrono::milliseconds metadata{150'000};  // the caller's bound on a magnet's metadata
  std::chrono::milliseconds nobody{120'000};    // the metadata wait's own bound
};

// The engine runtime: built once per process on first use, its threads named
// "torrent"; the text of why it could not be built is kept and given to every
// later caller.
struct EngineRuntime;
std::expected<EngineRuntime*, std::string> engine_runtime();
// Runs `job` on the engine's threads, now or after `delay`.
void post_engine(EngineRuntime& runtime, std::move_only_function<void()> job,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(0));
// The runtime's text for a request that threw.
std::string engine_failure_text(const std::exception_ptr& error);
// The text of `torrent-stuck` in the current language.
std::string torrent_stuck_text();
// Logs the warn line of a request that passed its limit.
void log_engine_timeout(std::chrono::milliseconds limit);

namespace detail {
template <class R>
struct Flat {
  using type = std::expected<R, std::string>;
  static type wrap(R r) { return type(std::move(r)); }
};
template <class T>
struct Flat<std::expected<T, std::string>> {
  using type = std::expected<T, std::string>;
  static type wrap(std::expected<T, std::string> r) { return r; }
};
}  // namespace detail

// Runs `request` on the engine runtime and waits for it at most `limit`.
// Gives the request's value (a request that gives an expected with a text
// error is flattened), `torrent-stuck` at once when the flag is set, the
// runtime's build error, the runtime's text when the request throws, or
// `torrent-stuck` after the limit (flag set, one warn line). A late request
// goes on running; its value then goes to `late` on the engine's threads.
// Blocks the calling thread: call it from the blocking pool.
template <class R>
typename detail::Flat<R>::type call_engine(const StuckFlag& stuck, std::move_only_function<R()> request,
                                           std::chrono::milliseconds limit,
                                           std::move_only_function<void(R&)> late = {}) {
  using Out = typename detail::Flat<R>::type;
  if (stuck && stuck->load()) return Out(std::unexpect, torrent_stuck_text());
  auto runtime = engine_runtime();
  if (!runtime) return Out(std::unexpect, runtime.error());
  struct Call {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::expected<R, std::string>> answer;
    bool abandoned = false;
    std::move_only_function<void(R&)> late;
  };
  auto call = std::make_shared<Call>();
  call->late = std::move(late);
  post_engine(**runtime, [call, request = std::move(request)]() mutable {
    std::expected<R, std::string> answer(std::unexpect);
    try {
      answer.emplace(request());
    } catch (...) {
      answer = std::unexpected(engine_failure_text(std::current_exception()));
    }
    std::unique_lock lock(call->mutex);
    if (call->abandoned) {
      lock.unlock();
      if (answer && call->late) call->late(*answer);
      return;
    }
    call->answer = std::move(answer);
    call->answered.notify_all();
  });
  std::unique_lock lock(call->mutex);
  if (!call->answered.wait_for(lock, limit, [&] { return call->answer.has_value(); })) {
    call->abandoned = true;
    lock.unlock();
    log_engine_timeout(limit);
    if (stuck) stuck->store(true);
    return Out(std::unexpect, torrent_stuck_text());
  }
  auto answer = std::move(*call->answer);
  if (!answer) return Out(std::unexpect, std::move(answer.error()));
  return detail::Flat<R>::wrap(std::move(*answer));
}

}  // namespace tarnwick
