// Wine 8 ships no bcryptprimitives.dll, and the Windows build of Claude Code imports only
// ProcessPrng from it. This one fills the buffer from the system's generator instead.
#include <windows.h>

BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length); // RtlGenRandom, in advapi32

BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T length) {
  // RtlGenRandom takes a ULONG, so a larger request is filled in pieces.
  while (length > 0) {
    ULONG piece = length > 0x40000000 ? 0x40000000 : (ULONG)length;
    if (!SystemFunction036(data, piece)) return FALSE;
    data += piece;
    length -= piece;
  }
  return TRUE;
}
