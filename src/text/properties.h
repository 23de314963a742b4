#pragma once

namespace trampoline {

// Unicode simple case folding (the C and S mappings): the code point itself when it has
// none. Two characters are equal without regard to case when their foldings are equal.
char32_t simpleFold(char32_t c);
// The White_Space property.
bool isWhiteSpace(char32_t c);
// A letter, mark, number, punctuation or symbol (general categories L, M, N, P, S), or the
// ASCII space: what a message may show as it is.
bool isPrintable(char32_t c);

}  // namespace trampoline
