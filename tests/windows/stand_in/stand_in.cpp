// Stands in for the real executable in the end-to-end tests: it records what it received
// and, on request, exits with a given code, moves data through its standard handles,
// probes a handle, starts a grandchild or sleeps. Whether it runs in a job is looked at
// before anything else. Requests come through environment
// variables, so that the arguments under test stay untouched:
//   STAND_IN_RECORD        file to write the record to (written whole, then renamed)
//   STAND_IN_PROBE_HANDLE  a handle value whose validity is recorded
//   STAND_IN_GRANDCHILD    "MS MARKER": start a grandchild that sleeps MS milliseconds and
//                          then creates the file MARKER
//   STAND_IN_GRANDCHILD_DETACHED  any value: the grandchild gets no console, so that only
//                          the job can end it when the console goes
//   STAND_IN_KEEP_ON_CTRL  any value: Ctrl+C and Ctrl+Break do not end it
//   STAND_IN_ECHO_STDIN    any value: copy standard input to standard output until its end
//   STAND_IN_STDOUT, STAND_IN_STDERR   text written to standard output or error
//   STAND_IN_AWAIT_FILE    wait until this file exists (at most a minute) before exiting
//   STAND_IN_SLEEP_MS      sleep this long before exiting
//   STAND_IN_EXIT          exit code (decimal or 0x hexadecimal), 0 when unset
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "stand_in/record_format.h"

namespace {

std::wstring env(const wchar_t* name) {
  wchar_t buffer[32768];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
  return length < 32768 ? std::wstring(buffer, length) : std::wstring();
}

unsigned long number(const std::wstring& text) {
  return wcstoul(text.c_str(), nullptr, 0);
}

std::string handleKind(HANDLE h) {
  if (h == nullptr) return "null";
  if (h == INVALID_HANDLE_VALUE) return "invalid";
  SetLastError(ERROR_SUCCESS);
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK:
      return "file";
    case FILE_TYPE_PIPE:
      return "pipe";
    case FILE_TYPE_CHAR: {
      DWORD mode = 0;
      return GetConsoleMode(h, &mode) ? "console" : "char";
    }
    default:
      return GetLastError() == ERROR_SUCCESS ? "unknown" : "invalid";
  }
}

// "invalid", or "valid" and the file the handle is open on ("-" when it names none).
std::wstring probe(HANDLE h) {
  DWORD flags = 0;
  if (!GetHandleInformation(h, &flags)) return L"invalid";
  wchar_t name[1024];
  const DWORD length = GetFinalPathNameByHandleW(h, name, 1024, 0);
  return L"valid " + (length > 0 && length < 1024 ? std::wstring(name, length) : L"-");
}

int grandchild(wchar_t** argv) {
  Sleep(number(argv[2]));
  HANDLE marker = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(marker);
  return 0;
}

// Gives the grandchild's process id, or 0.
DWORD startGrandchild(const std::wstring& request) {
  const size_t blank = request.find(L' ');
  if (blank == std::wstring::npos) return 0;
  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring line = L"stand-in --grandchild " + request.substr(0, blank) + L" \"" +
                      request.substr(blank + 1) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const DWORD flags = env(L"STAND_IN_GRANDCHILD_DETACHED").empty() ? 0 : DETACHED_PROCESS;
  if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                      &process)) {
    return 0;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return process.dwProcessId;
}

BOOL WINAPI keepOnCtrl(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

void writeAll(HANDLE to, const std::string& data) {
  DWORD written = 0;
  if (!data.empty()) WriteFile(to, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
}

std::string narrow(const std::wstring& text) {
  std::string out(text.size() * 3, '\0');
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                          static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(length > 0 ? length : 0);
  return out;
}

std::wstring widen(const char* text) {
  std::wstring out(strlen(text), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(out.size()), out.data(),
                                         static_cast<int>(out.size()));
  out.resize(length > 0 ? length : 0);
  return out;
}

void writeRecord(const std::wstring& path, int argc, wchar_t** argv, DWORD grandchild_id,
                 bool in_job) {
  std::string text;
  auto item = [&text](const char* key, const std::wstring& value) {
    text += key;
    text += ' ';
    text += standin::escape(value);
    text += '\n';
  };
  item("commandline", GetCommandLineW());
  for (int i = 0; i < argc; ++i) item("arg", argv[i]);
  // The C runtime's own reading of the line, whose rules for argument 0 differ.
  for (int i = 0; i < __argc; ++i) item("crtarg", widen(__argv[i]));
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    item("env", entry);
  }
  FreeEnvironmentStringsW(block);
  item("stdin", standin::widenAscii(handleKind(GetStdHandle(STD_INPUT_HANDLE))));
  item("stdout", standin::widenAscii(handleKind(GetStdHandle(STD_OUTPUT_HANDLE))));
  item("stderr", standin::widenAscii(handleKind(GetStdHandle(STD_ERROR_HANDLE))));
  const std::wstring probed = env(L"STAND_IN_PROBE_HANDLE");
  if (!probed.empty()) {
    item("probe", probe(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(number(probed)))));
  }
  item("pid", std::to_wstring(GetCurrentProcessId()));
  item("injob", in_job ? L"yes" : L"no");
  if (grandchild_id != 0) item("grandchild", std::to_wstring(grandchild_id));

  const std::wstring partial = path + L".partial";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  writeAll(file, text);
  CloseHandle(file);
  MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int main() {
  BOOL in_job = FALSE;
  IsProcessInJob(GetCurrentProcess(), nullptr, &in_job);
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc == 4 && std::wstring(argv[1]) == L"--grandchild") return grandchild(argv);

  if (!env(L"STAND_IN_KEEP_ON_CTRL").empty()) SetConsoleCtrlHandler(keepOnCtrl, TRUE);
  const std::wstring grandchild_request = env(L"STAND_IN_GRANDCHILD");
  const DWORD grandchild_id = grandchild_request.empty() ? 0 : startGrandchild(grandchild_request);
  const std::wstring record_path = env(L"STAND_IN_RECORD");
  if (!record_path.empty()) writeRecord(record_path, argc, argv, grandchild_id, in_job);

  if (!env(L"STAND_IN_ECHO_STDIN").empty()) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) &&
           read > 0) {
      writeAll(GetStdHandle(STD_OUTPUT_HANDLE), std::string(buffer, read));
    }
  }
  writeAll(GetStdHandle(STD_OUTPUT_HANDLE), narrow(env(L"STAND_IN_STDOUT")));
  writeAll(GetStdHandle(STD_ERROR_HANDLE), narrow(env(L"STAND_IN_STDERR")));
  const std::wstring await_file = env(L"STAND_IN_AWAIT_FILE");
  for (int waited = 0; !await_file.empty() && waited < 60000; waited += 5) {
    if (GetFileAttributesW(await_file.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(5);
  }
  const std::wstring sleep = env(L"STAND_IN_SLEEP_MS");
  if (!sleep.empty()) Sleep(number(sleep));
  ExitProcess(static_cast<UINT>(number(env(L"STAND_IN_EXIT"))));
}
