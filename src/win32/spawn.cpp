// Starting the child: inside the kill-on-close job or suspended, with the trampoline's
// standard handles as the only handles it inherits.
#include <windows.h>

#include <array>

#include "win32/handle.h"
#include "win32/job.h"
#include "win32/system_message.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

class windowsChild final : public childProcess {
 public:
  windowsChild(const PROCESS_INFORMATION& started)
      : process_(started.hProcess), thread_(started.hThread), id_(started.dwProcessId) {}

  uint32_t id() const override { return id_; }

  maybeError resume() override {
    if (ResumeThread(thread_.get()) == static_cast<DWORD>(-1)) return lastError("ResumeThread");
    return std::nullopt;
  }

  // Only for a child that never ran: its status goes nowhere.
  void terminate() override { TerminateProcess(process_.get(), 1); }

  waitOutcome wait() override {
    if (WaitForSingleObject(process_.get(), INFINITE) != WAIT_OBJECT_0) {
      return waitOutcome{false, 0, lastError("WaitForSingleObject")};
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.get(), &code)) {
      return waitOutcome{false, 0, lastError("GetExitCodeProcess")};
    }
    return waitOutcome{true, code, {}};
  }

 private:
  handle process_;
  handle thread_;
  DWORD id_;
};

// Inheritable duplicates of the three standard handles, with the same access. A null or
// unusable standard handle stays null in the child; when two standard handles are one, so
// are their duplicates, and the list of handles to inherit names each once.
struct inheritedHandles {
  std::array<handle, 3> owned;
  std::array<HANDLE, 3> standard{};
  std::array<HANDLE, 3> list{};
  size_t count = 0;
};

void duplicateStandardHandles(inheritedHandles& handles) {
  const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE source[3];
  const HANDLE self = GetCurrentProcess();
  for (size_t i = 0; i < 3; ++i) {
    source[i] = GetStdHandle(which[i]);
    if (source[i] == INVALID_HANDLE_VALUE) source[i] = nullptr;
    if (source[i] == nullptr) continue;
    size_t earlier = 0;
    while (earlier < i && source[earlier] != source[i]) ++earlier;
    if (earlier < i) {
      handles.standard[i] = handles.standard[earlier];
      continue;
    }
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(self, source[i], self, &duplicate, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
      continue;
    }
    handles.owned[i].reset(duplicate);
    handles.standard[i] = duplicate;
    handles.list[handles.count++] = duplicate;
  }
}

// The attribute list that names the handles the child may inherit and, when there is one,
// the job it is created in.
class attributeList {
 public:
  attributeList(inheritedHandles& handles, HANDLE job) : job_(job) {
    const DWORD count = (handles.count > 0 ? 1 : 0) + (job != nullptr ? 1 : 0);
    if (count == 0) return;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    storage_.reset(new unsigned char[size]);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!InitializeProcThreadAttributeList(list, count, 0, &size)) {
      failure_.emplace(lastError("InitializeProcThreadAttributeList"));
      return;
    }
    list_ = list;
    if (handles.count > 0 &&
        !UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.list.data(),
                                   handles.count * sizeof(HANDLE), nullptr, nullptr)) {
      failure_.emplace(lastError("UpdateProcThreadAttribute"));
    } else if (job != nullptr &&
               !UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &job_,
                                          sizeof job_, nullptr, nullptr)) {
      failure_.emplace(lastError("UpdateProcThreadAttribute"));
    }
  }
  attributeList(const attributeList&) = delete;
  attributeList& operator=(const attributeList&) = delete;
  ~attributeList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }
  const maybeError& failure() const { return failure_; }

 private:
  HANDLE job_;  // read by the system when the child is created
  std::unique_ptr<unsigned char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  maybeError failure_;
};

// A child inside the job runs at once; without a job it is created suspended.
result<std::unique_ptr<childProcess>> start(const std::string& program,
                                            const std::u16string& commandLine,
                                            const std::u16string& environment, HANDLE job) {
  inheritedHandles handles;
  duplicateStandardHandles(handles);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.standard[0];
  startup.StartupInfo.hStdOutput = handles.standard[1];
  startup.StartupInfo.hStdError = handles.standard[2];

  // With no standard handle at all there is nothing to inherit, and an empty handle list
  // would be refused: then the child inherits nothing.
  const attributeList attributes(handles, job);
  if (attributes.failure())
    return error{std::string(program) + ": " + attributes.failure()->message};
  startup.lpAttributeList = attributes.get();

  const std::wstring application = toWide(program);
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::u16string line = commandLine;
  PROCESS_INFORMATION started{};
  const BOOL created = CreateProcessW(application.c_str(), reinterpret_cast<wchar_t*>(line.data()),
                                      nullptr, nullptr, handles.count > 0 ? TRUE : FALSE,
                                      CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                                          (job != nullptr ? 0 : CREATE_SUSPENDED),
                                      const_cast<char16_t*>(environment.c_str()), nullptr,
                                      &startup.StartupInfo, &started);
  if (!created) return fileError(program, GetLastError());
  // The duplicates are closed here as `handles` goes; the child holds its own.
  return std::unique_ptr<childProcess>(new windowsChild(started));
}

}  // namespace

result<std::unique_ptr<childProcess>> windowsPlatform::startInJob(const std::string& program,
                                                                  const std::u16string& commandLine,
                                                                  const std::u16string& environment,
                                                                  killOnCloseJob& job) {
  return start(program, commandLine, environment, static_cast<windowsJob&>(job).get());
}

result<std::unique_ptr<childProcess>> windowsPlatform::startSuspended(
    const std::string& program, const std::u16string& commandLine,
    const std::u16string& environment) {
  return start(program, commandLine, environment, nullptr);
}

}  // namespace trampoline::win32
