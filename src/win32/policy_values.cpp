#include "win32/policy_values.h"

#include <windows.h>

#include "text/utf8.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// The longest value read, in UTF-16 units with its NUL; a longer one reads as "other".
constexpr DWORD valueUnits = 4096;

// Owns an open registry key and closes it once.
class registryKey {
 public:
  explicit registryKey(HKEY raw) : raw_(raw) {}
  registryKey(const registryKey&) = delete;
  registryKey& operator=(const registryKey&) = delete;
  ~registryKey() { RegCloseKey(raw_); }
  HKEY get() const { return raw_; }

 private:
  HKEY raw_;
};

}  // namespace

policyReading readPolicyValues() {
  policyReading reading;
  const HKEY roots[policyScopeCount] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
  for (size_t scope = 0; scope < policyScopeCount; ++scope) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(roots[scope], toWide(policyKey).c_str(), 0, KEY_QUERY_VALUE, &raw) !=
        ERROR_SUCCESS) {
      continue;
    }
    const registryKey key(raw);
    for (size_t name = 0; name < policyValueCount; ++name) {
      // A stored text need not end in a NUL, and may hold one: it ends at the first.
      // Expansion is left to the rules, which know the run's environment.
      wchar_t units[valueUnits];
      DWORD type = 0;
      DWORD bytes = sizeof(units);
      const LSTATUS status =
          RegQueryValueExW(key.get(), toWide(policyValueNames[name]).c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(units), &bytes);
      if (status == ERROR_FILE_NOT_FOUND) continue;
      registryValue::kind kind = registryValue::kind::other;
      size_t length = 0;
      if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        kind = type == REG_SZ ? registryValue::kind::text : registryValue::kind::expandableText;
        while (length < bytes / sizeof(wchar_t) && units[length] != L'\0') ++length;
      }
      // A text that is no well-formed UTF-16 (an unpaired surrogate) is none to the rules.
      const size_t at = reading.texts.size();
      const std::string_view utf16(reinterpret_cast<const char*>(units), length * sizeof(wchar_t));
      if (!appendUtf8FromUtf16(reading.texts, utf16, false)) kind = registryValue::kind::other;
      reading.setEnd(reading.values[scope][name], kind, at);
    }
  }
  return reading;
}

policyReading windowsPlatform::policyValues() {
  return readPolicyValues();
}

}  // namespace trampoline::win32
