/*
 * Turns a task into effects, action by action in order: jobs start on the runtime, ready messages
 * go to the mailbox, and operations are returned for the caller.
 */
#include "toolkit/executor.h"

namespace toolkit {

Executor::Executor(Runtime& runtime, std::shared_ptr<Mailbox> mailbox)
    : runtime_(runtime), mailbox_(std::move(mailbox)) {
  // Captured weakly, so a job that outlives the mailbox drops its messages rather than keeping the
  // mailbox alive.
  std::weak_ptr<Mailbox> weak = mailbox_;
  sender_ = Sender(std::make_shared<const Sender::Deliver>([weak](AnyMessage m) {
    if (auto box = weak.lock()) box->post(std::move(m));
  }));
}

std::vector<Executor::Operation> Executor::run(TaskCore task) {
  std::vector<Operation> operations;
  for (auto& action : task.actions) {
    if (auto* r = std::get_if<TaskCore::Run>(&action)) {
      r->start(runtime_, sender_);
    } else if (auto* e = std::get_if<TaskCore::Emit>(&action)) {
      mailbox_->post(std::move(e->message));
    } else if (auto* w = std::get_if<widget::Operation>(&action)) {
      operations.emplace_back(std::move(*w));
    } else if (auto* a = std::get_if<window::Action>(&action)) {
      operations.emplace_back(std::move(*a));
    }
  }
  return operations;
}

}  // namespace toolkit
