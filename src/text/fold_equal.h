#pragma once

#include <string>
#include <string_view>

namespace trampoline {

// Equal without regard to case: both texts read as UTF-8 (a byte that is not part of a
// valid sequence reads as U+FFFD), the same number of characters, and each pair equal under
// simple case folding. No other normalisation; the byte lengths may differ.
bool foldEqual(std::string_view a, std::string_view b);

// Appends the text read as for foldEqual, each character replaced by its simple case
// folding and written as UTF-8 again: two texts are foldEqual exactly when these forms are
// equal byte for byte, so it is the key to keep for texts that are compared often.
void appendSimpleFolded(std::string& out, std::string_view text);

}  // namespace trampoline
