// What the Windows benches ask of files and the clock, written once. Header-only, as the
// benches are single programs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace bench {

// The whole of a file, read until a read gives nothing (a /proc file gives its size as 0),
// sharing everything so that no writer is kept out; empty when it cannot be opened.
inline std::string readAll(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// A new file of these bytes written in 4 pieces 100 ms apart through one handle that shares
// reading, writing and deleting, as Claude Desktop's download writes claude.exe.
inline void writeInPieces(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  for (int piece = 0; piece < 4; ++piece) {
    const size_t from = bytes.size() * piece / 4, to = bytes.size() * (piece + 1) / 4;
    DWORD written = 0;
    WriteFile(file, bytes.data() + from, static_cast<DWORD>(to - from), &written, nullptr);
    if (piece < 3) Sleep(100);
  }
  CloseHandle(file);
}

inline uint64_t sizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

inline double nowMs() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace bench
