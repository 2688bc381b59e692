#pragma once
// The clipboard as widgets see it: the window's system clipboard, or an
// in-memory one in the simulator.
#include <optional>
#include <string>

namespace toolkit {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's text; none when it holds no text.
  virtual std::optional<std::string> read() const = 0;
  virtual void write(std::string text) = 0;
};

// A clipboard that only keeps its text.
class MemoryClipboard final : public Clipboard {
 public:
  std::optional<std::string> read() const override { return text_; }
  void write(std::string text) override { text_ = std::move(text); }

 private:
  std::optional<std::string> text_;
};

}  // namespace toolkit
