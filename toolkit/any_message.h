#pragma once
// A message of any type, moved between threads and through the non-template
// parts of the toolkit. The typed layers (Task, Element, Subscription) put the
// application's message in and take it out again with its own type.
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

namespace toolkit {

class AnyMessage {
 public:
  AnyMessage() = default;
  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, AnyMessage>)
  explicit AnyMessage(T&& value) : holder_(std::make_unique<Holder<std::decay_t<T>>>(std::forward<T>(value))) {}

  bool empty() const { return holder_ == nullptr; }
  const std::type_info& type() const { return holder_ ? holder_->type() : typeid(void); }

  template <class T>
  bool holds() const {
    return holder_ && holder_->type() == typeid(T);
  }

  // Moves the value out. Taking it as another type than it holds is a
  // programming error in the message plumbing and ends the program.
  template <class T>
  T take() && {
    if (!holds<T>()) std::abort();
    T value = std::move(static_cast<Holder<T>&>(*holder_).value);
    holder_.reset();
    return value;
  }

  template <class T>
  const T* get() const {
    return holds<T>() ? &static_cast<const Holder<T>&>(*holder_).value : nullptr;
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual const std::type_info& type() const = 0;
  };
  template <class T>
  struct Holder final : Base {
    template <class U>
    explicit Holder(U&& v) : value(std::forward<U>(v)) {}
    const std::type_info& type() const override { return typeid(T); }
    T value;
  };
  std::unique_ptr<Base> holder_;
};

}  // namespace toolkit
