#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace trampoline::win32 {

// The full paths of the programs of the running processes with that file name (letter case
// aside), of one logon session or of all; a process that ends meanwhile, or that the caller
// may not ask about, is left out.
result<std::vector<std::string>> runningPrograms(std::string_view name,
                                                 std::optional<DWORD> session);

}  // namespace trampoline::win32
