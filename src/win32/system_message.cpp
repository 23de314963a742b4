/*
 * Turns Win32 error codes into error texts. systemError and fileError both build on systemMessage,
 * which tries US English, then the system's own choice of language, then the bare number.
 */
#include "win32/system_message.h"

#include "text/format.h"
#include "win32/utf16.h"

namespace trampoline::win32 {
namespace {

std::wstring lookUp(DWORD code, DWORD language) {
  wchar_t buffer[512];
  // FORMAT_MESSAGE_IGNORE_INSERTS keeps placeholders such as %1 in the text, where fileError looks
  // for them. A failed lookup returns length 0 and so gives an empty string, which sends
  // systemMessage to its next fallback.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, language, buffer, sizeof buffer / sizeof buffer[0], nullptr);
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) --length;
  return std::wstring(buffer, length);
}

}  // namespace

std::string systemMessage(DWORD code) {
  std::wstring text = lookUp(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) text = lookUp(code, 0);
  if (text.empty()) return formatMessage("error %d", {fmtArg(static_cast<uint32_t>(code))});
  return toUtf8(text);
}

error systemError(std::string_view what, DWORD code) {
  if (what.empty()) return error{systemMessage(code)};
  std::string message = systemMessage(code);
  message.insert(0, ": ");
  message.insert(0, what);
  return error{std::move(message)};
}

error fileError(std::string_view path, DWORD code) {
  std::string message = systemMessage(code);
  const size_t insert = message.find("%1");
  if (insert == std::string::npos) {
    message.insert(0, ": ");
    message.insert(0, path);
  } else {
    // For a.exe, "%1 is not a valid Win32 application." becomes "a.exe is not a valid Win32
    // application."
    message.replace(insert, 2, path);
  }
  return error{std::move(message)};
}

}  // namespace trampoline::win32
