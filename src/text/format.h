#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.h"

namespace trampoline {

// One argument of a message: a text (%s, %q), a whole number (%d) or an error (%v).
class fmtArg {
 public:
  enum class kind { text, number, failure };

  fmtArg(std::string_view text) : kind_(kind::text), text_(text) {}
  fmtArg(const char* text) : kind_(kind::text), text_(text) {}
  fmtArg(const std::string& text) : kind_(kind::text), text_(text) {}
  fmtArg(const error& failure) : kind_(kind::failure), text_(failure.message) {}
  fmtArg(int64_t number) : kind_(kind::number), number_(number) {}
  fmtArg(int number) : kind_(kind::number), number_(number) {}
  fmtArg(uint32_t number) : kind_(kind::number), number_(number) {}
  fmtArg(size_t number) : kind_(kind::number), number_(static_cast<int64_t>(number)) {}

  kind which() const { return kind_; }
  std::string_view text() const { return text_; }
  int64_t number() const { return number_; }

 private:
  kind kind_;
  std::string_view text_;
  int64_t number_ = 0;
};

// Fills the placeholders %s %d %v %q and %% of a literal format. A placeholder whose
// argument is missing or of another kind prints "%!" and its letter, so a slip in a
// format can never read past the arguments.
std::string formatMessage(std::string_view format, std::initializer_list<fmtArg> args);

}  // namespace trampoline
