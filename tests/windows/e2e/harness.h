#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <shellapi.h>

#include "stand_in/record_format.h"
#include "support/temporary_directory.h"
#include "support/unix.h"
#include "win32/utf16.h"

// Runs the release program the way Claude Desktop does: in a version directory of its own,
// as claude.exe beside the recording stand-in as claude.vendor.exe, started by
// CreateProcessW with the standard handles and environment a test chooses.
namespace e2e {

using testsupport::temporaryDirectory;

// The build tree's Unix paths, as Wine's drive Z: shows them.
inline std::wstring fromBuildTree(const char* unix_path) {
  std::wstring path = L"Z:";
  for (const char* c = unix_path; *c != '\0'; ++c) path.push_back(*c == '/' ? L'\\' : *c);
  return path;
}
inline std::wstring trampolineProgram() {
  return fromBuildTree(TRAMPOLINE_EXE);
}
inline std::wstring standInProgram() {
  return fromBuildTree(STAND_IN_EXE);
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

// The variables that the trampoline reads or prepares. A run inherits none of them from the
// harness, so that the machine's own settings cannot change a result: it sees only what
// its launch sets.
inline constexpr const wchar_t* controlledVariables[] = {
    L"MURVO_DESKTOP_CONF",
    L"USERPROFILE",
    L"HOMEDRIVE",
    L"HOMEPATH",
    L"HOME",
    L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS",
    L"CLAUDE_CODE_OAUTH_TOKEN",
    L"ANTHROPIC_BASE_URL",
    L"ANTHROPIC_CUSTOM_HEADERS",
    L"_CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL",
    L"ENABLE_TOOL_SEARCH",
    L"CLAUDE_CODE_AUTO_COMPACT_WINDOW",
    L"CLAUDE_CODE_DISABLE_1M_CONTEXT",
};

// A gateway.conf that routes the run: without diagnostics the trampoline then writes
// nothing of its own, so what a test sees on standard error is the child's.
inline constexpr const char* routedConfig = "base_url = https://gateway.invalid\n";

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
};

struct outcome {
  DWORD exitCode = 0;
  bool ended = false;
  std::string output;
  std::string errors;
  std::optional<standin::record> record;
};

class versionDirectory {
 public:
  // The trampoline as claude.exe and, unless told otherwise, the stand-in beside it. The
  // directory also holds the run's gateway.conf, once a test writes one.
  explicit versionDirectory(bool with_real_executable = true)
      : directory_(L"e2e"), record_(directory_ / L"record.txt") {
    copy(trampolineProgram(), trampolinePath());
    if (with_real_executable) copy(standInProgram(), realPath());
  }
  const std::wstring& path() const { return directory_.path(); }
  std::wstring operator/(const std::wstring& name) const { return directory_ / name; }
  std::wstring trampolinePath() const { return directory_ / L"claude.exe"; }
  std::wstring realPath() const { return directory_ / L"claude.vendor.exe"; }
  std::wstring configPath() const { return directory_ / L"gateway.conf"; }

  void writeConfig(const std::string& text) const {
    ASSERT_TRUE(testsupport::writeFile(configPath(), text)) << GetLastError();
  }

  // A launch of the trampoline with these arguments after its own path as argument 0,
  // reading this directory's gateway.conf.
  launch trampoline(const std::vector<std::wstring>& arguments = {}) const {
    std::vector<std::wstring> all{trampolinePath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    launch how;
    how.program = trampolinePath();
    how.commandLine = commandLineOf(all);
    how.environment[L"MURVO_DESKTOP_CONF"] = configPath();
    return how;
  }

  // Starts the program and leaves it running; the caller owns the process handle.
  HANDLE start(launch how) {
    how.environment[L"STAND_IN_RECORD"] = record_;
    std::vector<wchar_t> block = environmentBlock(how.environment, how.entries);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = how.input.value_or(nullptr);
    startup.hStdOutput = how.output ? *how.output : openOutput(directory_ / L"stdout.txt", out_);
    startup.hStdError = how.errors ? *how.errors : openOutput(directory_ / L"stderr.txt", err_);
    PROCESS_INFORMATION process{};
    // Under many parallel starts Wine now and then fails to create a process with
    // ERROR_INTERNAL_ERROR before any of its code runs; that says nothing about the program
    // under test, so the start is tried again a few times.
    BOOL started = FALSE;
    DWORD failure = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      if (attempt > 0) Sleep(50);
      std::wstring line = how.commandLine;
      started =
          CreateProcessW(how.program.c_str(), line.data(), nullptr, nullptr, TRUE,
                         CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process);
      failure = started ? ERROR_SUCCESS : GetLastError();
      if (failure != ERROR_INTERNAL_ERROR) break;
    }
    closeOutputs();
    if (!started) {
      ADD_FAILURE() << "CreateProcessW failed: " << failure;
      return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
  }

  // Waits a bounded time for a started program and collects what it left.
  outcome finish(HANDLE process, DWORD timeout_ms = 10000) {
    outcome result;
    result.ended = WaitForSingleObject(process, timeout_ms) == WAIT_OBJECT_0;
    if (!result.ended) TerminateProcess(process, 1);
    GetExitCodeProcess(process, &result.exitCode);
    CloseHandle(process);
    result.output = testsupport::readFile(directory_ / L"stdout.txt").value_or("");
    result.errors = testsupport::readFile(directory_ / L"stderr.txt").value_or("");
    result.record = readRecord();
    return result;
  }

  outcome run(const launch& how) { return finish(start(how)); }

  std::optional<standin::record> readRecord() const {
    std::optional<std::string> text = testsupport::readFile(record_);
    return text ? standin::record::parse(*text) : std::nullopt;
  }
  // Waits until the stand-in has written its record, as it does right after its start.
  std::optional<standin::record> awaitRecord(DWORD timeout_ms = 10000) const {
    for (DWORD waited = 0; waited < timeout_ms; waited += 5) {
      if (testsupport::exists(record_)) return readRecord();
      Sleep(5);
    }
    return std::nullopt;
  }

 private:
  static void copy(const std::wstring& from, const std::wstring& to) {
    ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << utf8(from) << " " << GetLastError();
  }
  static HANDLE openOutput(const std::wstring& path, HANDLE& owned) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    owned = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inheritable, CREATE_ALWAYS, 0, nullptr);
    return owned;
  }
  void closeOutputs() {
    for (HANDLE* owned : {&out_, &err_}) {
      if (*owned != nullptr && *owned != INVALID_HANDLE_VALUE) CloseHandle(*owned);
      *owned = nullptr;
    }
  }
  // Whether the harness keeps a variable of its own: not a stand-in request, not one the
  // trampoline reads or prepares, not one the test sets. Names compare as Windows does.
  static bool keepsOwn(const std::wstring& name, const environmentChanges& set) {
    if (_wcsnicmp(name.c_str(), L"STAND_IN_", 9) == 0) return false;
    for (const wchar_t* controlled : controlledVariables) {
      if (_wcsicmp(name.c_str(), controlled) == 0) return false;
    }
    for (const auto& entry : set) {
      if (_wcsicmp(name.c_str(), entry.first.c_str()) == 0) return false;
    }
    return true;
  }
  static std::vector<wchar_t> environmentBlock(const environmentChanges& set,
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

  temporaryDirectory directory_;
  std::wstring record_;
  HANDLE out_ = nullptr;
  HANDLE err_ = nullptr;
};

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

// The real executable's path as the trampoline prints it.
inline std::string printedRealPath(const versionDirectory& version) {
  return utf8(finalPath(version.path())) + "\\claude.vendor.exe";
}

}  // namespace e2e
