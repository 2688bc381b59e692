// Tasks on a real runtime: blocking jobs, async jobs, streams, mapping and
// batching, and how failures and cancellations become texts.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

#include "tests/toolkit/helpers.h"
#include "toolkit/executor.h"
#include "toolkit/task.h"

using namespace toolkit;
using toolkit_tests::collect;

namespace {

// Runs tasks through an Executor on a live Runtime and reads what they post to a shared Mailbox. A
// test builds a Task<Msg> and turns it into its core with into_core. executor.run returns the
// widget and window operations in that core and sends its messages to the mailbox, where collect
// waits for a given count of them. Done carries a job's Outcome<int> and Progress a step; a bare
// string carries a stream's error text. TearDown closes the mailbox before it shuts the runtime
// down.
struct Done {
  Outcome<int> outcome;
};
struct Progress {
  int step;
};
using Msg = std::variant<Done, Progress, std::string>;

struct Fixture : ::testing::Test {
  // Each test gets a runtime of its own; value() takes for granted that the runtime started.
  std::unique_ptr<Runtime> runtime = Runtime::start().value();
  std::shared_ptr<Mailbox> box = std::make_shared<Mailbox>();
  Executor executor{*runtime, box};

  // These tasks only post messages, so any operation returned here fails the test; each collected
  // message is then taken out as M.
  template <class M>
  std::vector<M> run(Task<M> task, std::size_t expected) {
    auto ops = executor.run(std::move(task).into_core());
    EXPECT_TRUE(ops.empty());
    std::vector<M> out;
    for (auto& m : collect(*box, expected)) out.push_back(std::move(m).template take<M>());
    return out;
  }

  void TearDown() override {
    box->close();
    runtime->shutdown();
  }
};

using TaskTest = Fixture;

// Wraps a job that gives an int, so that its value or its error text comes back as one Done
// message.
Task<Msg> blocking_job(std::function<int()> work) {
  return Task<Msg>::blocking(std::move(work), [](Outcome<int> o) { return Msg(Done{std::move(o)}); });
}

// std::get throws std::bad_variant_access if the message is not a Done.
Outcome<int> outcome_of(const Msg& m) { return std::get<Done>(m).outcome; }

}  // namespace

TEST_F(TaskTest, BlockingJobsGiveTheirValueOrTheTextOfWhatWentWrong) {
  struct Case {
    std::function<int()> work;
    std::string expected;  // empty: the value 7
  };
  // The error text must start with "task " and end with the expected part: an exception's message
  // is quoted with its quotes and line break escaped, while a thrown non-exception gives only
  // "panicked".
  const std::vector<Case> cases = {
      {[] { return 7; }, ""},
      {[]() -> int { throw std::runtime_error("disk \"full\"\n"); }, R"(panicked with message "disk \"full\"\n")"},
      {[]() -> int { throw 42; }, "panicked"},
  };
  for (const auto& c : cases) {
    auto got = run(blocking_job(c.work), 1);
    ASSERT_EQ(got.size(), 1u);
    auto o = outcome_of(got[0]);
    if (c.expected.empty()) {
      EXPECT_EQ(o, 7);
    } else {
      ASSERT_FALSE(o.has_value());
      EXPECT_TRUE(o.error().starts_with("task ")) << o.error();
      EXPECT_TRUE(o.error().ends_with(c.expected)) << o.error();
    }
  }
  // The runtime keeps working after a job threw.
  EXPECT_EQ(outcome_of(run(blocking_job([] { return 1; }), 1).at(0)), 1);
}

TEST_F(TaskTest, AJobThatGivesAnOutcomeKeepsItsOwnErrorText) {
  // The job returns an Outcome itself, so its error comes through as it is, with no "task ..."
  // text around it.
  auto task = Task<Msg>::blocking([]() -> Outcome<int> { return std::unexpected("no such folder: a"); },
                                  [](Outcome<int> o) { return Msg(Done{std::move(o)}); });
  auto got = run(std::move(task), 1);
  EXPECT_EQ(outcome_of(got.at(0)).error(), "no such folder: a");
}

TEST_F(TaskTest, BlockingJobsRunAtTheSameTimeAndArriveInTheOrderTheyEnd) {
  // The first job waits for the second: both must run at once. It then takes
  // its time, so that the second one ends first.
  std::latch second_done(1);
  // The first job blocks on the latch until the second counts it down, so the test hangs if the
  // two cannot run at once.
  auto first = blocking_job([&] {
    second_done.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 1;
  });
  auto second = blocking_job([&] {
    second_done.count_down();
    return 2;
  });
  auto got = run(Task<Msg>::batch_of(std::move(first), std::move(second)), 2);
  ASSERT_EQ(got.size(), 2u);
  // Messages arrive in the order the jobs end, not in the order they were batched: the second
  // job's 2 comes first.
  EXPECT_EQ(outcome_of(got[0]), 2);
  EXPECT_EQ(outcome_of(got[1]), 1);
}

TEST_F(TaskTest, ATaskDroppedBeforeItRunsNeverStartsItsJob) {
  std::atomic<bool> ran = false;
  {
    // The task is destroyed at the end of this block without ever being run.
    auto task = blocking_job([&] {
      ran = true;
      return 0;
    });
  }
  // Waits up to 100 ms for a message that must not come.
  EXPECT_TRUE(collect(*box, 1, std::chrono::milliseconds(100)).empty());
  EXPECT_FALSE(ran);
}

TEST_F(TaskTest, ShuttingDownLetsARunningJobFinishAndCancelsTheQueuedOnes) {
  // One worker and one blocking thread, so the second job has to wait in the queue.
  auto rt = Runtime::start({.workers = 1, .max_blocking_threads = 1}).value();
  auto mailbox = std::make_shared<Mailbox>();
  Executor exec(*rt, mailbox);
  std::latch started(1);
  std::atomic<bool> finished = false;
  exec.run(blocking_job([&] {
             started.count_down();
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             finished = true;
             return 1;
           }).into_core());
  exec.run(blocking_job([] { return 2; }).into_core());  // waits behind the first: one thread only
  // Shutting down only once the first job has started makes sure one job is running and one is
  // queued.
  started.wait();
  rt->shutdown();
  EXPECT_TRUE(finished);
  std::vector<Msg> got;
  // Each letter is expected to hold an AnyMessage; std::get throws if it does not.
  for (auto& letter : mailbox->drain()) got.push_back(std::move(std::get<AnyMessage>(letter)).take<Msg>());
  ASSERT_EQ(got.size(), 2u);
  // The queued job is dropped at once; the running one reports when it ends.
  EXPECT_TRUE(outcome_of(got[0]).error().ends_with(" was cancelled")) << outcome_of(got[0]).error();
  EXPECT_EQ(outcome_of(got[1]), 1);
}

TEST_F(TaskTest, AStreamSendsItsItemsInOrderThenItsResult) {
  // The emitter sends each item as soon as it is made; the second function turns a failure into a
  // message of its own.
  auto task = Task<Msg>::stream(
      [](Emitter<Msg> emit) {
        for (int i = 1; i <= 3; ++i) emit(Progress{i});
        emit(Done{10});
      },
      [](std::string e) { return Msg(e); });
  auto got = run(std::move(task), 4);
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::get<Progress>(got[i]).step, i + 1);
  EXPECT_EQ(outcome_of(got[3]), 10);

  auto failing = Task<Msg>::stream(
      [](Emitter<Msg> emit) {
        emit(Progress{1});
        throw std::runtime_error("connection reset");
      },
      [](std::string e) { return Msg(std::move(e)); });
  got = run(std::move(failing), 2);
  ASSERT_EQ(got.size(), 2u);
  // The error text comes after the item already sent, so there are two messages: Progress{1}, then
  // the text.
  EXPECT_TRUE(std::get<std::string>(got[1]).ends_with(R"(panicked with message "connection reset")"));
}

TEST_F(TaskTest, AnAsyncJobCompletesItsPromiseLaterOrCountsAsCancelled) {
  auto timed = Task<Msg>::future<int>(
      [](asio::io_context& io, Promise<int> promise) {
        // The timer lives in a shared_ptr that its own handler holds, so it stays alive until the
        // wait ends.
        auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(20));
        timer->async_wait([timer, promise](const std::error_code&) { promise.set_value(5); });
      },
      [](Outcome<int> o) { return Msg(Done{std::move(o)}); });
  EXPECT_EQ(outcome_of(run(std::move(timed), 1).at(0)), 5);

  // The promise is dropped without a value, which counts as a cancelled job.
  auto forgotten = Task<Msg>::future<int>([](asio::io_context&, Promise<int>) {},
                                          [](Outcome<int> o) { return Msg(Done{std::move(o)}); });
  auto o = outcome_of(run(std::move(forgotten), 1).at(0));
  ASSERT_FALSE(o);
  EXPECT_TRUE(o.error().ends_with(" was cancelled")) << o.error();
}

TEST_F(TaskTest, AnAsyncRunSendsAsItGoes) {
  // Sends once at once and once later from the timer's handler, all from a single run.
  auto task = Task<Msg>::run([](asio::io_context& io, Emitter<Msg> emit) {
    emit(Progress{1});
    auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(10));
    timer->async_wait([timer, emit](const std::error_code&) { emit(Done{2}); });
  });
  auto got = run(std::move(task), 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<Progress>(got[0]).step, 1);
  EXPECT_EQ(outcome_of(got[1]), 2);
}

TEST_F(TaskTest, MappingWrapsEveryMessageAndLeavesOperationsInOrder) {
  struct Top {
    Msg page;
  };
  auto page_task = Task<Msg>::batch_of(Task<Msg>(widget::focus(widget::Id("search"))), Task<Msg>::done(Progress{1}),
                                       blocking_job([] { return 3; }), Task<Msg>(window::minimize()));
  auto mapped = std::move(page_task).map([](Msg m) { return Top{std::move(m)}; });
  // action_count counts all four parts: the two operations, the message ready at once and the
  // blocking job.
  ASSERT_EQ(mapped.action_count(), 4u);

  // Only the focus and the minimize come back as operations, still in their first order; the other
  // two go to the mailbox.
  auto ops = executor.run(std::move(mapped).into_core());
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(std::get<widget::Focus>(std::get<widget::Operation>(ops[0])).id, widget::Id("search"));
  EXPECT_TRUE(std::holds_alternative<window::Minimize>(std::get<window::Action>(ops[1])));

  auto got = collect(*box, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<Progress>(std::move(got[0]).take<Top>().page).step, 1);
  // The ready Progress arrives before the blocking job's result, and both come wrapped in Top.
  EXPECT_EQ(outcome_of(std::move(got[1]).take<Top>().page), 3);
}

TEST_F(TaskTest, WindowQueriesAnswerWithMappedMessages) {
  auto task = window::fetch_size([](Size s) { return Msg(Progress{static_cast<int>(s.width)}); })
                  .map([](Msg m) { return std::get<Progress>(m).step + 1; });
  auto core = std::move(task).into_core();
  ASSERT_EQ(core.actions.size(), 1u);
  auto& fetch = std::get<window::FetchSize>(std::get<window::Action>(core.actions[0]));
  // The reply applies the size function and then the map: a width of 40 gives Progress{40}, then
  // 41.
  EXPECT_EQ(std::move(fetch.reply(Size{40, 2})).take<int>(), 41);
}

TEST(Quoted, EscapesQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(quoted("a\"b\\c\td\x01"), R"("a\"b\\c\td\u{1}")");
  EXPECT_EQ(job_cancelled_text(3), "task 3 was cancelled");
}
