#pragma once

#include <optional>
#include <string>
#include <utility>

namespace trampoline {

// A failure carries only the text a user is shown; nothing is thrown anywhere.
struct error {
  std::string message;
};

using maybeError = std::optional<error>;

// A value or an error. A failed result holds no value of the operation: its value() is a
// value-initialised T (an empty pointer, zero, an empty text), always. Code may take that for
// "none" where T{} means none, and says so where it does.
template <class T>
class result {
 public:
  result(T value) : value_(std::move(value)) {}
  result(error failure) : failure_(std::move(failure)), failed_(true) {}

  bool ok() const { return !failed_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  const error& failure() const { return failure_; }

 private:
  T value_{};
  error failure_;
  bool failed_ = false;
};

}  // namespace trampoline
