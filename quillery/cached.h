#pragma once
// A three-state cache slot: nothing computed yet, a stale value kept only so
// its storage can be reused, or the current value.
#include <optional>
#include <utility>

#include "quillery/fatal.h"

namespace quillery {

template <typename T>
class Cached {
 public:
  enum class State : unsigned char { Empty, Cached, Used };

  Cached() = default;

  State state() const { return state_; }
  bool is_used() const { return state_ == State::Used; }
  bool is_cached() const { return state_ == State::Cached; }
  bool is_empty() const { return state_ == State::Empty; }

  // The current value; a slot that is not `Used` is a broken invariant.
  const T& get() const {
    if (state_ != State::Used || !value_) fatal("cached value should be used");
    return *value_;
  }
  T& get_mut() {
    if (state_ != State::Used || !value_) fatal("cached value should be used");
    return *value_;
  }
  const T* get_opt() const { return state_ == State::Used ? &*value_ : nullptr; }

  // `Used` becomes `Cached`; other states stay.
  void mark_stale() {
    if (state_ == State::Used) state_ = State::Cached;
  }

  // Hands out the value of a `Cached` slot and leaves it `Empty`; nothing for
  // the other states.
  std::optional<T> take_stale() {
    if (state_ != State::Cached) return std::nullopt;
    if (!value_) fatal("internal error: entered unreachable code");
    std::optional<T> out(std::move(value_));
    value_.reset();
    state_ = State::Empty;
    return out;
  }

  // Stores a new current value.
  T& set_used(T value) {
    value_ = std::move(value);
    state_ = State::Used;
    return *value_;
  }

 private:
  std::optional<T> value_;
  State state_ = State::Empty;
};

}  // namespace quillery
