#pragma once

#include <string>
#include <string_view>

#include "base/admission.h"
#include "config/variables.h"

namespace trampoline {

inline constexpr size_t maxEnvVars = 16;
inline constexpr size_t maxEnvValueBytes = 256;

// The only variables the configuration may hand to Claude Code.
inline constexpr std::string_view envAllowlist[] = {
    firstPartyVariable,
    toolSearchVariable,
    autoCompactWindowVariable,
    disable1MContextVariable,
};

// One admitted assignment.
struct envVar {
  std::string key;
  std::string val;
};

// The name is an entry of envAllowlist, byte for byte.
bool envAllowed(std::string_view name);

// Why an "env" assignment is refused, checked in this order. `position` is the byte offset,
// in the text checked, of the byte at fault where one is to blame (`located` is then true),
// of the bound for valueTooLong, and 0 otherwise.
enum class envFaultKind : uint8_t {
  none,
  noEquals,        // no "=" in the assignment
  nameNotAllowed,  // the trimmed name is not an entry of envAllowlist (an empty one neither)
  valueEmpty,      // nothing after the "=" once trimmed
  valueTooLong,    // more than 256 bytes; position: the first byte past the bound
  forbiddenByte,   // position: the first control byte, space, DEL, quote, apostrophe or backslash
  tooMany,         // a new name while 16 are held (only from config::setEnv)
};

struct envAssignmentFault {
  envFaultKind kind = envFaultKind::none;
  size_t position = 0;
  bool located = false;  // position names the byte to blame
  bool refused() const { return kind != envFaultKind::none; }
};
using envAnswer = admissionAnswer<envAssignmentFault>;

// The two sides of "NAME=value" as every reader of an assignment takes them: before and
// after its first "=", trimmed. The value is empty when there is no "=".
std::string_view envAssignmentName(std::string_view assignment);
std::string_view envAssignmentValue(std::string_view assignment);

// The first reason "NAME=value" may never be admitted (all but tooMany), positions in the
// assignment as given; none when it may. A value is 1 to 256 bytes, none a control byte,
// space, DEL, quote, apostrophe or backslash.
envAssignmentFault envAssignmentFaultOf(std::string_view assignment);

}  // namespace trampoline
