#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace trampoline {

// The environment block a child is created with (CREATE_UNICODE_ENVIRONMENT), built from
// the listing of the process environment ("name=value" entries in the system's order). Of
// entries whose names are equal as the system compares names (the name of an entry that
// begins with "=" runs to its second "="), only the last stays, where it stands; entries
// without a name stay as they are. When no entry is named SYSTEMROOT, an empty
// "SYSTEMROOT=" comes last, as some programs cannot start without the name. Every entry
// ends with a NUL and the block with one more.
std::u16string environmentBlock(platform& sys, const std::vector<std::u16string>& entries);

}  // namespace trampoline
