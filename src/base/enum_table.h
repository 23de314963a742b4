#pragma once

#include <cstddef>

namespace trampoline {

// A table with one row per value of an enum, in the enum's order: the value finds its row
// by index, and a static_assert of inEnumOrder holds the order where the table is written.
template <class Row, class Enum, size_t N>
constexpr bool inEnumOrder(const Row (&rows)[N], Enum Row::*key) {
  for (size_t i = 0; i < N; ++i) {
    if (static_cast<size_t>(rows[i].*key) != i) return false;
  }
  return true;
}

template <class Row, class Enum, size_t N>
constexpr const Row& rowOf(const Row (&rows)[N], Enum value) {
  return rows[static_cast<size_t>(value)];
}

}  // namespace trampoline
