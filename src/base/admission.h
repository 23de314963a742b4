#pragma once

#include <cstddef>
#include <cstdint>

namespace trampoline {

// What a keeper of named entries (the header set, the env assignments) did with one offered
// to it, so that a reader never has to work it out from what changed.
enum class admission : uint8_t {
  appended,  // as a new entry, at the end: slot is its index
  replaced,  // in the place of the entry of the same name: slot is that entry's index
  refused,   // left out, for the reason in fault; the entries are as they were
};

template <class Fault>
struct admissionAnswer {
  admission what = admission::appended;
  size_t slot = 0;
  Fault fault;
  bool refused() const { return what == admission::refused; }
};

}  // namespace trampoline
