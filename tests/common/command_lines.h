#pragma once

#include <string>
#include <vector>

namespace trampoline::testing {

struct splitCase {
  std::u16string line;
  std::vector<std::u16string> arguments;
};

// Command lines and the arguments CommandLineToArgvW reads in them: the host tests hold the
// project's splitter to these arguments, the Windows tests hold it and the system's own
// reader to them.
inline const splitCase splitCases[] = {
    {u"", {}},
    {u"p", {u"p"}},
    {u"p a b", {u"p", u"a", u"b"}},
    {u"p  \t a\t\tb  ", {u"p", u"a", u"b"}},
    {u"   ", {u""}},
    {u"\t", {u""}},
    {u" \t p", {u"", u"p"}},
    // Argument 0 has no escapes and may end at a closing quote in mid-word.
    {u"\"C:\\Program Files\\claude.exe\" --flag \"two words\"",
     {u"C:\\Program Files\\claude.exe", u"--flag", u"two words"}},
    {u"\"p q\"r s", {u"p q", u"r", u"s"}},
    {u"\"p\\\"q r", {u"p\\", u"q", u"r"}},
    {u"p\\\"q r", {u"p\\\"q", u"r"}},
    {u"\"p", {u"p"}},
    {u"\"\"", {u""}},
    {u"\"\" a", {u"", u"a"}},
    // Quoted parts, empty arguments, unterminated quotes.
    {u"p alpha \"beta gamma\"", {u"p", u"alpha", u"beta gamma"}},
    {u"p \"\" \"\"", {u"p", u"", u""}},
    {u"p \"", {u"p", u""}},
    {u"p \"a b", {u"p", u"a b"}},
    {u"p \"a\"b\"c d\"", {u"p", u"abc d"}},
    // Backslashes: literal unless before a quote.
    {u"p a\\\\b\\", {u"p", u"a\\\\b\\"}},
    {u"p a\\", {u"p", u"a\\"}},
    {u"p \\\\\"a b\" c", {u"p", u"\\a b", u"c"}},
    {u"p \\\\server\\share\\dir\\ \"\\\\server\\share\\a b\\\\\"",
     {u"p", u"\\\\server\\share\\dir\\", u"\\\\server\\share\\a b\\"}},
    {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
    {u"p \"\\\"\"", {u"p", u"\""}},
    {u"p \"a\\\\\"", {u"p", u"a\\"}},
    {u"p \"\\\\\\\"a\"b", {u"p", u"\\\"ab"}},
    // Two quotes inside a quoted part: one literal quote, and the quoted part ends.
    {u"p a\"b\"\"c\"d e", {u"p", u"ab\"cd e"}},
    {u"p \"a\"\"b\" c", {u"p", u"a\"b c"}},
    {u"p \"a\"\"\"b\" c", {u"p", u"a\"b", u"c"}},
    {u"p \"a\"\"", {u"p", u"a\""}},
    {u"p a\"\"b c", {u"p", u"ab", u"c"}},
    {u"p a\"\"\"b c", {u"p", u"a\"b", u"c"}},
    {u"p \"\"\"\" c", {u"p", u"\" c"}},
    {u"p \"\"\"\"\" c", {u"p", u"\"", u"c"}},
    {u"p \"\"\"\"\"\" c", {u"p", u"\"\"", u"c"}},
    {u"p \"\"\"\"\"\"\" c", {u"p", u"\"\" c"}},
    {u"p \"\"\"a\"\"\" b", {u"p", u"\"a\"", u"b"}},
    {u"p \"a b\"\"\" c", {u"p", u"a b\" c"}},
    // Only blank and tab separate; code units beyond ASCII pass as they are.
    {u"p\nq r", {u"p\nq", u"r"}},
    {u"p \u00e9\u3000x \xd800 \U0001F600", {u"p", u"\u00e9\u3000x", u"\xd800", u"\U0001F600"}},
    {u"p \u00e9\u3000x \U0001F600 \xd800", {u"p", u"\u00e9\u3000x", u"\U0001F600", u"\xd800"}},
};

}  // namespace trampoline::testing
