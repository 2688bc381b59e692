#pragma once
// Background jobs: file work that leaves the GUI thread and comes back as one
// message, and lifting a page's tasks into the application's messages.
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "core/error.h"
#include "src/errors.h"
#include "toolkit/task.h"

namespace tarnwick {

namespace detail {

template <class R>
struct JobValue {
  using type = R;
};
template <class T>
struct JobValue<core::Result<T>> {
  using type = T;
};
template <class T>
struct JobValue<std::expected<T, std::string>> {
  using type = T;
};

// The job's result as an outcome: a core error becomes its chained text.
template <class R>
auto to_outcome(R result) -> toolkit::Outcome<typename JobValue<R>::type> {
  using T = typename JobValue<R>::type;
  if constexpr (std::is_same_v<R, core::Result<T>>) {
    if (!result) return std::unexpected(error_chain_text(result.error()));
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(*result);
    }
  } else {
    return result;
  }
}

}  // namespace detail

// Runs `job` on the blocking pool; `wrap` turns its outcome (the value, or the
// error text) into the one message the task yields. A core `Error` becomes
// its text with its causes; a job that throws or never runs gives the
// runtime's "task N panicked …" or "task N was cancelled".
template <class M, class Job, class Wrap>
toolkit::Task<M> run_blocking(Job job, Wrap wrap) {
  using R = std::invoke_result_t<Job&>;
  if constexpr (std::is_void_v<R>) {
    return toolkit::Task<M>::blocking(std::move(job), std::move(wrap));
  } else {
    return toolkit::Task<M>::blocking([job = std::move(job)]() mutable { return detail::to_outcome(job()); },
                                      std::move(wrap));
  }
}

// A page's task as a task of the application's messages: each message it
// yields goes into the page's case `Case`; operations pass unchanged.
template <class Case, class M, class Inner>
toolkit::Task<M> lift(toolkit::Task<Inner> task) {
  if (task.is_none()) return {};
  return std::move(task).map([](Inner inner) -> M { return M(Case{std::move(inner)}); });
}

}  // namespace tarnwick
