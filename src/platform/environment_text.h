#pragma once

#include <string>
#include <string_view>

namespace trampoline {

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
