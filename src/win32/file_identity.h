#pragma once

#include <windows.h>

#include "base/error.h"
#include "platform/file_reader.h"

namespace trampoline::win32 {

// The volume serial number and the file index of an open file: what stays the same however
// the file is reached, through a hard link among others.
result<fileIdentity> identityOf(HANDLE file);

}  // namespace trampoline::win32
