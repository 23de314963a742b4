#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/environment_text.h"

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

// The arguments after argument 0, in UTF-8 by the system's conversion: what a program with
// options of its own (the checker, the installer) reads.
std::vector<std::string> argumentsAfterTheFirst(std::u16string_view commandLine,
                                                environmentText& text);

// Windows passes on a command line of at most 32,767 characters, its terminating NUL
// included.
inline constexpr size_t maxCommandLineUnits = 32766;

// The command line of a child that gets the trampoline's own arguments: the trampoline's own
// line exactly as it came, argument 0 and blanks included, so that a child that reads its
// line by other rules (a C runtime's, which differ for argument 0 too) reads the same as from
// the trampoline's parent. A line that is empty or only blanks and tabs names no argument 0:
// then the line is `ownPath`, wrapped in double quotes when it is empty or holds a blank or
// tab (a Windows path holds no double quote). A line longer than Windows passes on is an
// error, never cut short.
result<std::u16string> childCommandLine(std::u16string_view own, std::u16string_view ownPath);

}  // namespace trampoline
