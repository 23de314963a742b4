// Ties the child, and everything it starts, to the trampoline's lifetime: a kill-on-close
// job whose only handle the trampoline holds until the child has been waited for. The child
// is started inside it (spawn.cpp) or, where the system cannot do that, assigned here.
#include <windows.h>

#include <cstddef>

#include "win32/handle.h"
#include "win32/job.h"
#include "win32/system_message.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {
namespace {

// The system's JOBOBJECT_EXTENDED_LIMIT_INFORMATION and its parts, as records of our own.
struct jobBasicLimitInformation {
  int64_t PerProcessUserTimeLimit;
  int64_t PerJobUserTimeLimit;
  uint32_t LimitFlags;
  uintptr_t MinimumWorkingSetSize;
  uintptr_t MaximumWorkingSetSize;
  uint32_t ActiveProcessLimit;
  uintptr_t Affinity;
  uint32_t PriorityClass;
  uint32_t SchedulingClass;
};

struct ioCounters {
  uint64_t ReadOperationCount;
  uint64_t WriteOperationCount;
  uint64_t OtherOperationCount;
  uint64_t ReadTransferCount;
  uint64_t WriteTransferCount;
  uint64_t OtherTransferCount;
};

struct jobExtendedLimitInformation {
  jobBasicLimitInformation BasicLimitInformation;
  ioCounters IoInfo;
  uintptr_t ProcessMemoryLimit;
  uintptr_t JobMemoryLimit;
  uintptr_t PeakProcessMemoryUsed;
  uintptr_t PeakJobMemoryUsed;
};

// The layout the system reads on 64-bit Windows.
static_assert(sizeof(jobBasicLimitInformation) == 64);
static_assert(offsetof(jobBasicLimitInformation, PerJobUserTimeLimit) == 8);
static_assert(offsetof(jobBasicLimitInformation, LimitFlags) == 16);
static_assert(offsetof(jobBasicLimitInformation, MinimumWorkingSetSize) == 24);
static_assert(offsetof(jobBasicLimitInformation, MaximumWorkingSetSize) == 32);
static_assert(offsetof(jobBasicLimitInformation, ActiveProcessLimit) == 40);
static_assert(offsetof(jobBasicLimitInformation, Affinity) == 48);
static_assert(offsetof(jobBasicLimitInformation, PriorityClass) == 56);
static_assert(offsetof(jobBasicLimitInformation, SchedulingClass) == 60);
static_assert(sizeof(ioCounters) == 48);
static_assert(offsetof(ioCounters, OtherTransferCount) == 40);
static_assert(sizeof(jobExtendedLimitInformation) == 144);
static_assert(offsetof(jobExtendedLimitInformation, IoInfo) == 64);
static_assert(offsetof(jobExtendedLimitInformation, ProcessMemoryLimit) == 112);
static_assert(offsetof(jobExtendedLimitInformation, JobMemoryLimit) == 120);
static_assert(offsetof(jobExtendedLimitInformation, PeakProcessMemoryUsed) == 128);
static_assert(offsetof(jobExtendedLimitInformation, PeakJobMemoryUsed) == 136);
static_assert(sizeof(jobExtendedLimitInformation) == sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION));
static_assert(offsetof(jobExtendedLimitInformation, BasicLimitInformation.LimitFlags) ==
              offsetof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION, BasicLimitInformation.LimitFlags));

constexpr DWORD jobObjectLimitKillOnJobClose = 0x2000;
constexpr JOBOBJECTINFOCLASS jobObjectExtendedLimitInformation = static_cast<JOBOBJECTINFOCLASS>(9);
constexpr DWORD processTerminateAndSetQuota = 0x0101;

// The address of a function of kernel32.dll, looked up once: address keeps what was found.
// Every process has kernel32.dll loaded already, so it is looked up rather than loaded again.
FARPROC findInKernel32(const char* name, FARPROC& address) {
  if (address == nullptr) {
    if (HMODULE library = GetModuleHandleW(L"kernel32.dll"))
      address = GetProcAddress(library, name);
  }
  return address;
}

// A function of kernel32.dll found by name at its first use. The address found is the one
// thing that changes, kept so that the library is asked only once per process.
template <class function>
struct lazyProcedure {
  const char* name;
  FARPROC address = nullptr;

  function* find() {
    return reinterpret_cast<function*>(reinterpret_cast<void*>(findInKernel32(name, address)));
  }
};

using createJobObjectW = HANDLE WINAPI(LPSECURITY_ATTRIBUTES, LPCWSTR);
using setInformationJobObject = BOOL WINAPI(HANDLE, JOBOBJECTINFOCLASS, LPVOID, DWORD);
using openProcess = HANDLE WINAPI(DWORD, BOOL, DWORD);
using assignProcessToJobObject = BOOL WINAPI(HANDLE, HANDLE);

constinit lazyProcedure<createJobObjectW> createJobObjectProcedure{"CreateJobObjectW"};
constinit lazyProcedure<setInformationJobObject> setInformationJobObjectProcedure{
    "SetInformationJobObject"};
constinit lazyProcedure<openProcess> openProcessProcedure{"OpenProcess"};
constinit lazyProcedure<assignProcessToJobObject> assignProcessToJobObjectProcedure{
    "AssignProcessToJobObject"};

// The error of a step whose function kernel32.dll does not have.
error missingFunction(const char* step, const char* name) {
  std::string what(step);
  what += ": kernel32.dll has no ";
  what += name;
  return systemError(what, GetLastError());
}

}  // namespace

// A failure closes the job again; on success the job handle is the only one, inside the
// returned job.
result<std::unique_ptr<killOnCloseJob>> windowsPlatform::createKillOnCloseJob() {
  createJobObjectW* createJob = createJobObjectProcedure.find();
  if (createJob == nullptr)
    return missingFunction("CreateJobObject", createJobObjectProcedure.name);
  handle job(createJob(nullptr, nullptr));
  if (!job) return lastError("CreateJobObject");

  setInformationJobObject* setInformation = setInformationJobObjectProcedure.find();
  if (setInformation == nullptr) {
    return missingFunction("SetInformationJobObject", setInformationJobObjectProcedure.name);
  }
  jobExtendedLimitInformation limits{};
  limits.BasicLimitInformation.LimitFlags = jobObjectLimitKillOnJobClose;
  if (!setInformation(job.get(), jobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return lastError("SetInformationJobObject");
  }
  return std::unique_ptr<killOnCloseJob>(new windowsJob(std::move(job)));
}

// The process handle opened here is closed before returning, whatever the outcome.
maybeError windowsPlatform::assignToKillOnCloseJob(killOnCloseJob& job, uint32_t processId) {
  openProcess* open = openProcessProcedure.find();
  if (open == nullptr) return missingFunction("OpenProcess", openProcessProcedure.name);
  handle process(open(processTerminateAndSetQuota, FALSE, processId));
  if (!process) return lastError("OpenProcess");

  assignProcessToJobObject* assign = assignProcessToJobObjectProcedure.find();
  if (assign == nullptr) {
    return missingFunction("AssignProcessToJobObject", assignProcessToJobObjectProcedure.name);
  }
  if (!assign(static_cast<windowsJob&>(job).get(), process.get())) {
    return lastError("AssignProcessToJobObject");
  }
  return std::nullopt;
}

}  // namespace trampoline::win32
