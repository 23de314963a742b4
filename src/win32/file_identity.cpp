#include "win32/file_identity.h"

// winternl.h needs windows.h first.
#include <winternl.h>

#include "win32/system_message.h"

namespace trampoline::win32 {

// The two asked for on their own: GetFileInformationByHandle also looks up the file's name,
// which costs more than all the facts needed here together.
result<fileIdentity> identityOf(HANDLE file) {
  DWORD serial = 0;
  if (!GetVolumeInformationByHandleW(file, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    return lastError("GetVolumeInformationByHandleW");
  }
  IO_STATUS_BLOCK io;
  FILE_INTERNAL_INFORMATION index;
  const NTSTATUS status =
      NtQueryInformationFile(file, &io, &index, sizeof index, FileInternalInformation);
  if (!NT_SUCCESS(status))
    return systemError("NtQueryInformationFile", RtlNtStatusToDosError(status));
  const uint64_t number = static_cast<uint64_t>(index.IndexNumber.QuadPart);
  return fileIdentity{serial, static_cast<uint32_t>(number >> 32), static_cast<uint32_t>(number)};
}

}  // namespace trampoline::win32
