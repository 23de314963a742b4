#pragma once

#include <string>
#include <string_view>

namespace trampoline {

// Windows holds at most 32,767 characters in a variable, the terminating NUL included; a
// value cut short must never reach the child.
inline constexpr size_t longestVariableValue = 32766;

// The one length rule of a variable's value, in UTF-16 code units.
inline bool fitsInVariable(size_t units) {
  return units <= longestVariableValue;
}

// What the environment's rules need of the system: its comparison of names and its
// conversions of texts across the UTF-16 border.
class environmentText {
 public:
  // Upper-case form of an environment name, as the system compares names.
  virtual std::u16string environmentNameKey(std::u16string_view name) = 0;
  // Invalid UTF-8 bytes and unpaired surrogates become U+FFFD, as the system converts them.
  virtual std::u16string utf16Of(std::string_view text) = 0;
  virtual std::string utf8Of(std::u16string_view text) = 0;

 protected:
  // Never owned through this interface: no virtual destructor to carry.
  ~environmentText() = default;
};

}  // namespace trampoline
