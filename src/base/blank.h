#pragma once

namespace trampoline {

// A space or a tab, in text of any code unit: what separates the arguments of a command
// line and what may pad the lines of a header list.
template <class unit>
constexpr bool isBlank(unit c) {
  return c == unit(' ') || c == unit('\t');
}

}  // namespace trampoline
