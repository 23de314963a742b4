#include <windows.h>

#include "messages/format.h"
#include "win32/growing_buffer.h"
#include "win32/system_message.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// Windows holds at most 32,767 characters in a variable, the terminating NUL included;
// Wine silently cuts what is longer. A value cut short must never reach the child.
constexpr size_t longestValue = 32766;

// A NUL would end the name or value early, and a different variable would be read or set.
bool holdsNul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

}  // namespace

std::optional<std::string> windowsPlatform::getEnv(std::string_view name) {
  if (holdsNul(name)) return std::nullopt;
  const std::wstring wide_name = toWide(name);
  const std::optional<std::wstring> value =
      readGrowing(256, [&wide_name](wchar_t* buffer, DWORD size) {
        // An empty value also reads as length 0; only the error code tells it from unset.
        SetLastError(ERROR_SUCCESS);
        return GetEnvironmentVariableW(wide_name.c_str(), buffer, size);
      });
  if (value) return toUtf8(*value);
  if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return std::string();
}

maybeError windowsPlatform::setEnv(std::string_view name, std::string_view value) {
  if (holdsNul(name) || holdsNul(value)) {
    return error{"a name or value that holds a NUL character cannot be stored"};
  }
  const std::wstring wide_value = toWide(value);
  if (wide_value.size() > longestValue) {
    return error{formatMessage("the value is %d UTF-16 characters long; Windows holds at most %d",
                               {wide_value.size(), longestValue})};
  }
  if (!SetEnvironmentVariableW(toWide(name).c_str(), wide_value.c_str())) return lastError("");
  return std::nullopt;
}

maybeError windowsPlatform::unsetEnv(std::string_view name) {
  if (holdsNul(name)) return error{"a name that holds a NUL character cannot be stored"};
  if (!SetEnvironmentVariableW(toWide(name).c_str(), nullptr)) {
    const DWORD code = GetLastError();
    // What is not there is already removed.
    if (code != ERROR_ENVVAR_NOT_FOUND) return systemError("", code);
  }
  return std::nullopt;
}

}  // namespace trampoline::win32
