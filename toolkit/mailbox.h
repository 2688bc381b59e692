#pragma once
// The one thread-safe queue that carries work results back to the GUI thread.
// Posting into an empty queue wakes the event loop through the waker.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <variant>

#include "toolkit/any_message.h"

namespace toolkit {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

// A subscription timer fired.
struct Tick {
  std::uint64_t timer = 0;
  Instant at;
};

using Letter = std::variant<AnyMessage, Tick>;

class Mailbox {
 public:
  // Called from any thread when letters arrive in an empty box.
  void set_waker(std::function<void()> waker);

  // False when the box is closed; the letter is then dropped.
  bool post(Letter letter);
  std::deque<Letter> drain();
  // Blocks until a letter waits or the time is up; true when one waits.
  bool wait_for(std::chrono::milliseconds timeout);
  // Drops what waits; later letters are dropped on arrival.
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Letter> letters_;
  std::function<void()> waker_;
  bool woken_ = false;
  bool closed_ = false;
};

}  // namespace toolkit
