#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trampoline {

// Windows command lines, in UTF-16 code units end to end so that every argument (unpaired
// surrogates included) passes through unchanged.

// Splits a command line as CommandLineToArgvW does, by the rules Microsoft documents in
// "Parsing C++ command-line arguments" as that function applies them. Argument 0 runs to
// the next blank or tab, or, when it begins with a double quote, to the next double quote,
// with no escapes. In the arguments after it, 2n backslashes before a double quote give n
// backslashes and the quote opens or closes a quoted part, 2n+1 give n backslashes and a
// literal quote, other backslashes stand for themselves, and inside a quoted part two
// double quotes give one literal quote and end the quoted part. An empty line gives no
// argument at all.
std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine);

// One argument written so that the splitter reads it back, by the same rules run
// backwards: "" when empty, wrapped in double quotes when it holds a blank or tab, each
// double quote escaped with the backslashes before it doubled, and, when wrapped, the
// backslashes at its end doubled.
std::u16string quoteArgument(std::u16string_view argument);

// The arguments joined by single blanks into the command line of a child. Argument 0 is
// read back without escapes, so it is written as it is, or only wrapped in double quotes
// when it is empty or holds a blank or tab; the general quoting serves it only where no
// writing could bring it back (it holds a blank and a double quote, or begins with one).
std::u16string joinCommandLine(const std::vector<std::u16string>& arguments);

}  // namespace trampoline
