#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <shellapi.h>

#include "config/variables.h"
#include "stand_in/record_format.h"
#include "support/temporary_directory.h"
#include "win32/growing_buffer.h"
#include "win32/utf16.h"

// Starting a program as a test wants it, and reading what it left: its status, its standard
// output and error, and the stand-in's record.
namespace e2e {

// The programs under test lie beside the test program, in the build tree as in the bundle.
inline std::wstring besideTestProgram(const wchar_t* name) {
  const std::wstring path =
      trampoline::win32::readGrowing(MAX_PATH, [](wchar_t* buffer, DWORD size) {
        return GetModuleFileNameW(nullptr, buffer, size);
      }).value_or(std::wstring());
  return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}
inline std::wstring trampolineProgram() {
  return besideTestProgram(L"murvo-desktop-trampoline.exe");
}
inline std::wstring standInProgram() {
  return besideTestProgram(L"stand_in.exe");
}

// Quotes one argument so that CommandLineToArgvW gives it back unchanged; written apart
// from the product's own quoting so that the two check each other.
inline std::wstring quoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

inline std::wstring commandLineOf(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const std::wstring& argument : arguments) {
    if (!line.empty()) line.push_back(L' ');
    line += quoteArgument(argument);
  }
  return line;
}

// What CommandLineToArgvW, an implementation written by others, makes of a command line.
inline std::vector<std::wstring> splitBySystem(const std::wstring& line) {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> arguments(split, split + (split ? count : 0));
  LocalFree(split);
  return arguments;
}

inline std::string utf8(const std::wstring& text) {
  return trampoline::win32::toUtf8(text);
}

// The system's final form of a path, without the \\?\ in front.
inline std::wstring finalPath(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  wchar_t buffer[1024];
  const DWORD length = GetFinalPathNameByHandleW(file, buffer, 1024, 0);
  CloseHandle(file);
  std::wstring final_path(buffer, length < 1024 ? length : 0);
  if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + final_path.substr(7);
  if (final_path.rfind(L"\\\\?\\", 0) == 0) return final_path.substr(4);
  return final_path;
}

// Variables set over the harness's own environment; nothing leaves a variable unset.
using environmentChanges = std::map<std::wstring, std::optional<std::wstring>>;

// One start of a program. Standard output and error go to files unless a test sets them.
struct launch {
  std::wstring program;
  std::wstring commandLine;
  environmentChanges environment;
  // "name=value" entries written after those, in this order and as given: case variants of
  // one name among them. Their names must be controlled variables.
  std::vector<std::wstring> entries;
  std::optional<HANDLE> input, output, errors;  // unset: NULL input, files for the rest
  DWORD creationFlags = 0;                      // CREATE_NEW_CONSOLE, say
  bool consoleHandles = false;                  // standard handles left to the new console, not set
  // Called with the process while it is still suspended, before its first instruction.
  std::function<void(HANDLE)> whileSuspended;
};

struct outcome {
  DWORD exitCode = 0;
  bool ended = false;
  std::string output;
  std::string errors;
  std::optional<standin::record> record;
};

// Whether a program started keeps a variable of the harness's own: not a stand-in request,
// not one the trampoline reads or prepares (a run inherits none of those from the harness, so
// that the machine's own settings cannot change a result), not one the test sets. Names
// compare as Windows does.
inline bool keepsOwn(const std::wstring& name, const environmentChanges& set) {
  if (_wcsnicmp(name.c_str(), L"STAND_IN_", 9) == 0) return false;
  for (std::string_view controlled : trampoline::everyVariable) {
    if (_wcsicmp(name.c_str(), trampoline::win32::toWide(controlled).c_str()) == 0) return false;
  }
  for (const auto& entry : set) {
    if (_wcsicmp(name.c_str(), entry.first.c_str()) == 0) return false;
  }
  return true;
}

// The harness's own environment without what it does not keep, with the changes set and
// the raw entries after them.
inline std::vector<wchar_t> environmentBlock(const environmentChanges& set,
                                             const std::vector<std::wstring>& entries) {
  std::vector<wchar_t> block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry != L'\0'; entry += wcslen(entry) + 1) {
    const wchar_t* equals = wcschr(entry + 1, L'=');  // hidden names begin with "="
    const std::wstring name(entry, equals ? equals - entry : wcslen(entry));
    if (keepsOwn(name, set)) block.insert(block.end(), entry, entry + wcslen(entry) + 1);
  }
  FreeEnvironmentStringsW(own);
  for (const auto& [name, value] : set) {
    if (!value) continue;
    const std::wstring entry = name + L"=" + *value;
    block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
  }
  for (const std::wstring& entry : entries) {
    block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
  }
  block.push_back(L'\0');
  return block;
}

// A file a started program writes its standard output or error to; the harness's own handle
// is closed once the program has its copy.
class outputFile {
 public:
  explicit outputFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inheritable, CREATE_ALWAYS, 0, nullptr);
  }
  outputFile(const outputFile&) = delete;
  outputFile& operator=(const outputFile&) = delete;
  ~outputFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Where a started program's standard output and error go unless a launch sets them.
struct outputFiles {
  std::wstring output;
  std::wstring errors;
};

// Starts the program and leaves it running; the caller owns the process handle.
inline HANDLE startProcess(const launch& how, const outputFiles& files) {
  std::vector<wchar_t> block = environmentBlock(how.environment, how.entries);
  std::optional<outputFile> out, err;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!how.consoleHandles) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = how.input.value_or(nullptr);
    startup.hStdOutput = how.output ? *how.output : out.emplace(files.output).get();
    startup.hStdError = how.errors ? *how.errors : err.emplace(files.errors).get();
  }
  const DWORD flags =
      CREATE_UNICODE_ENVIRONMENT | how.creationFlags | (how.whileSuspended ? CREATE_SUSPENDED : 0);
  PROCESS_INFORMATION process{};
  // Under many parallel starts Wine now and then fails to create a process with
  // ERROR_INTERNAL_ERROR before any of its code runs; that says nothing about the program
  // under test, so the start is tried again a few times.
  BOOL started = FALSE;
  DWORD failure = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(50);
    std::wstring line = how.commandLine;
    started = CreateProcessW(how.program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                             block.data(), nullptr, &startup, &process);
    failure = started ? ERROR_SUCCESS : GetLastError();
    if (failure != ERROR_INTERNAL_ERROR) break;
  }
  if (!started) {
    ADD_FAILURE() << "CreateProcessW failed: " << failure;
    return nullptr;
  }
  if (how.whileSuspended) {
    how.whileSuspended(process.hProcess);
    ResumeThread(process.hThread);
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Waits a bounded time for a started program and collects its status and outputs.
inline outcome finishProcess(HANDLE process, const outputFiles& files, DWORD timeout_ms) {
  outcome result;
  result.ended = WaitForSingleObject(process, timeout_ms) == WAIT_OBJECT_0;
  if (!result.ended) TerminateProcess(process, 1);
  GetExitCodeProcess(process, &result.exitCode);
  CloseHandle(process);
  result.output = testsupport::readFile(files.output).value_or("");
  result.errors = testsupport::readFile(files.errors).value_or("");
  return result;
}

// The record the stand-in wrote at the path, if it wrote one.
inline std::optional<standin::record> readRecord(const std::wstring& path) {
  std::optional<std::string> text = testsupport::readFile(path);
  return text ? standin::record::parse(*text) : std::nullopt;
}

// Waits until the stand-in has written its record, as it does right after its start.
inline std::optional<standin::record> awaitRecord(const std::wstring& path, DWORD timeout_ms) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 5) {
    if (testsupport::exists(path)) return readRecord(path);
    Sleep(5);
  }
  return std::nullopt;
}

// The lines a run wrote to standard error.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline constexpr const char* messagePrefix = "murvo-desktop-trampoline: ";

// The lines of standard error with the trampoline's prefix taken off; a line without it
// (the child's own) is marked, so that a missing prefix shows in a comparison.
inline std::vector<std::string> messagesOf(const outcome& result) {
  std::vector<std::string> messages;
  for (const std::string& line : linesOf(result.errors)) {
    const bool own = line.rfind(messagePrefix, 0) == 0;
    messages.push_back(own ? line.substr(std::string(messagePrefix).size())
                           : "(not the trampoline's) " + line);
  }
  return messages;
}

}  // namespace e2e
