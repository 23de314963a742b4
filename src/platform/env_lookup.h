#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trampoline {

// The environment as the rules read it: a variable's value, nothing when it is not set.
class envLookup {
 public:
  virtual std::optional<std::string> get(std::string_view name) = 0;

 protected:
  // Never owned through this interface: no virtual destructor to carry.
  ~envLookup() = default;
};

}  // namespace trampoline
