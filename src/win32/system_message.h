#pragma once

#include <windows.h>

#include <string_view>

#include "base/error.h"

namespace trampoline::win32 {

// The system's text for an error code (US English when the system has it), without its
// trailing line break; "error N" when the system has no text.
std::string systemMessage(DWORD code);

// An error for a failed call: "what: system message". With an empty what, the message alone.
error systemError(std::string_view what, DWORD code);

// An error about a file: the system message with its "%1" filled by the path, or the path
// in front when the message has no place for it.
error fileError(std::string_view path, DWORD code);

// The same for the thread's last error, read at once.
inline error lastError(std::string_view what) {
  return systemError(what, GetLastError());
}

}  // namespace trampoline::win32
