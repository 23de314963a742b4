#pragma once

#include <cstddef>

namespace trampoline {

// A table with one row per value of an enum, in the enum's order: the value finds its row
// by index, and a static_assert of inEnumOrder holds the order where the table is written.
// `key` is the member that holds the enum (`&row::what`); its type is deduced, since the two
// clang-format versions the tree is checked with space a written member-pointer type apart.
template <class Row, class Key, size_t N>
constexpr bool inEnumOrder(const Row (&rows)[N], Key key) {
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
