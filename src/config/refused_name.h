#pragma once

#include <cstddef>
#include <string_view>

namespace trampoline {

inline constexpr size_t reportedNameBytes = 40;

// The name a refused "header" or "env" line is reported by, given the line's value: what the
// trampoline's warning, the checker's text and JSON reports all show of it.
//
// A line is named only by a run of name bytes that its separator follows (":" for a header,
// "=" for an env), blanks aside, cut to 40 bytes; anything else is named by nothing. A value
// typed with a wrong separator, a blank or a look-alike in its place, or pasted whole, may
// hold a credential right after the run, and a separator later on (base64 padding, a ":" in a
// token) does not make a name of what stands before it. A well-formed name that is refused
// (Authorization, an env name off the allow-list) is still named, and so is an allow-listed
// env name standing alone: a public name whose value was forgotten.
std::string_view refusedName(std::string_view value, char separator);
inline std::string_view refusedHeaderName(std::string_view value) {
  return refusedName(value, ':');
}
inline std::string_view refusedEnvName(std::string_view value) {
  return refusedName(value, '=');
}

}  // namespace trampoline
