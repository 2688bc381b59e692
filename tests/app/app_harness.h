#pragma once
// A headless application loop for the tests: feeds messages to `update`,
// runs the tasks it returns on a real runtime, and collects the messages
// that come back and the widget and window operations asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "src/app/state.h"
#include "src/app/update.h"
#include "tests/support.h"
#include "toolkit/executor.h"
#include "toolkit/runtime.h"

namespace app_tests {

using namespace tarnwick;
using Operation = toolkit::Executor::Operation;

inline core::ClientIdentity identity(std::filesystem::path folder, std::optional<core::Locale> locale = core::Locale::enUS) {
  core::ClientIdentity id;
  id.folder = std::move(folder);
  id.exe = id.folder / "Wow.exe";
  id.version = core::Version{3, 3, 5, 12340};
  id.locale = locale;
  return id;
}

template <class Op, class... Ts>
constexpr bool is_alternative(const std::variant<Ts...>*) {
  return (std::is_same_v<Op, Ts> || ...);
}

struct Harness {
  std::unique_ptr<toolkit::Runtime> runtime = toolkit::Runtime::start().value();
  std::shared_ptr<toolkit::Mailbox> box = std::make_shared<toolkit::Mailbox>();
  toolkit::Executor executor{*runtime, box};
  tests::TempDir dir;
  App app;
  std::vector<Operation> operations;
  int exits = 0;

  Harness() {
    app.settings_path = dir.path / "config.toml";
    app.exit_hook = [this] { ++exits; };
  }
  ~Harness() {
    box->close();
    runtime->shutdown();
  }

  void run(AppTask task) {
    for (auto& op : executor.run(std::move(task).into_core())) operations.push_back(std::move(op));
  }
  void send(Message message) { run(update(app, std::move(message))); }

  // The messages that come back within `timeout`, stopping once `count` arrived.
  std::vector<Message> collect(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::vector<Message> out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
      box->wait_for(std::chrono::milliseconds(10));
      for (auto& letter : box->drain()) {
        if (auto* m = std::get_if<toolkit::AnyMessage>(&letter)) out.push_back(std::move(*m).take<Message>());
      }
    }
    return out;
  }

  // Feeds back the next `count` messages as they arrive; their case numbers.
  std::vector<std::size_t> pump(std::size_t count) {
    std::vector<std::size_t> kinds;
    for (auto& m : collect(count)) {
      kinds.push_back(m.index());
      send(std::move(m));
    }
    return kinds;
  }

  // Feeds back what arrives until nothing more comes for `quiet`.
  std::vector<std::size_t> settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
    std::vector<std::size_t> kinds;
    for (;;) {
      auto got = collect(1, quiet);
      if (got.empty()) return kinds;
      for (auto& m : got) {
        kinds.push_back(m.index());
        send(std::move(m));
      }
    }
  }

  template <class Op>
  std::vector<Op> operations_of() const {
    std::vector<Op> out;
    for (const auto& op : operations) {
      std::visit(
          [&](const auto& o) {
            if constexpr (is_alternative<Op>(static_cast<const std::decay_t<decltype(o)>*>(nullptr))) {
              if (auto* p = std::get_if<Op>(&o)) out.push_back(*p);
            }
          },
          op);
    }
    return out;
  }

  void open(const std::filesystem::path& folder) { app.client = OpenClient{std::nullopt, identity(folder), std::nullopt}; }
};

template <class T>
bool holds(const Message& m) {
  return std::holds_alternative<T>(m);
}

}  // namespace app_tests
