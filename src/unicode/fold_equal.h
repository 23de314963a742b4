#pragma once

#include <string_view>

namespace trampoline {

// Equal without regard to case: both texts read as UTF-8 (a byte that is not part of a
// valid sequence reads as U+FFFD), the same number of characters, and each pair equal under
// simple case folding. No other normalisation; the byte lengths may differ.
bool foldEqual(std::string_view a, std::string_view b);

}  // namespace trampoline
