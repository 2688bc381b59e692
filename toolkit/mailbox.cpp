/*
 * Keeps letters in a mutex-guarded queue that post appends to and drain empties, and wait_for
 * blocks on the condition variable until the queue is non-empty. post calls the waker only on the
 * first post since the last drain (or ever), because woken_ stays set until drain clears it.
 */
#include "toolkit/mailbox.h"

namespace toolkit {

void Mailbox::set_waker(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
}

bool Mailbox::post(Letter letter) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    letters_.push_back(std::move(letter));
    if (!woken_) {
      woken_ = true;
      wake = waker_;
    }
  }
  // Notifying and calling the waker happen after the lock is released.
  arrived_.notify_all();
  if (wake) wake();
  return true;
}

std::deque<Letter> Mailbox::drain() {
  std::lock_guard lock(mutex_);
  woken_ = false;
  return std::exchange(letters_, {});
}

bool Mailbox::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] { return !letters_.empty(); });
}

void Mailbox::close() {
  std::deque<Letter> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(letters_);
  }
  // `dropped` goes out of scope outside the lock: a message's destructor may post.
}

}  // namespace toolkit
