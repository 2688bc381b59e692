#pragma once
// Starts tasks: jobs go to the runtime and send their messages to the
// mailbox; ready messages go straight to the mailbox; operations come back to
// the GUI thread, in order, for it to carry out.
#include <memory>
#include <variant>
#include <vector>

#include "toolkit/mailbox.h"
#include "toolkit/task.h"

namespace toolkit {

class Executor {
 public:
  using Operation = std::variant<widget::Operation, window::Action>;

  Executor(Runtime& runtime, std::shared_ptr<Mailbox> mailbox);

  std::vector<Operation> run(TaskCore task);
  // The sender that posts into the mailbox.
  const Sender& sender() const { return sender_; }

 private:
  Runtime& runtime_;
  std::shared_ptr<Mailbox> mailbox_;
  Sender sender_;
};

}  // namespace toolkit
