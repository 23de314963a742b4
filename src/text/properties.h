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
// A character a URL never holds, because it hides, turns the text's direction or only looks
// like a part of it: Bidi_Control, Default_Ignorable_Code_Point, White_Space from U+0080,
// the full-width and small forms of "@", "/", ":", "?" and "#", the fraction and division
// slashes, and the typographic quotes.
bool misleadsInURL(char32_t c);
// The URL delimiter ("@", "/", ":", "?" or "#") that a look-alike of one stands for; 0 for
// any other character.
char lookalikeDelimiter(char32_t c);

}  // namespace trampoline
