#pragma once
// Runs a page handler's task on a real runtime and gives the first message it
// sends back, keeping the widget and window operations it asks for.
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/executor.h"
#include "toolkit/runtime.h"
#include "toolkit/task.h"

namespace tests {

template <class M>
struct PageRunner {
  std::unique_ptr<toolkit::Runtime> runtime = toolkit::Runtime::start().value();
  std::shared_ptr<toolkit::Mailbox> box = std::make_shared<toolkit::Mailbox>();
  toolkit::Executor executor{*runtime, box};
  std::vector<toolkit::Executor::Operation> operations;
  ~PageRunner() {
    box->close();
    runtime->shutdown();
  }
  // None when the task asked only for operations, or sent nothing within 10 s.
  std::optional<M> first(toolkit::Task<M> task) {
    for (auto& op : executor.run(std::move(task).into_core())) operations.push_back(std::move(op));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      box->wait_for(std::chrono::milliseconds(10));
      for (auto& letter : box->drain()) {
        if (auto* m = std::get_if<toolkit::AnyMessage>(&letter)) return std::move(*m).template take<M>();
      }
      if (!operations.empty()) return std::nullopt;
    }
    return std::nullopt;
  }
};

}  // namespace tests
