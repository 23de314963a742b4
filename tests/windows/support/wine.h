#pragma once

#include <windows.h>

// Tells a run under Wine from one on Windows, for the tests that only Windows can judge:
// under Wine they report themselves skipped with the reason.
namespace testsupport {

inline bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testsupport
