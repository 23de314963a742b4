#pragma once

#include <windows.h>

#include <utility>

namespace trampoline::win32 {

// Owns one kernel handle and closes it once; the result of CloseHandle is of no use to us.
class handle {
 public:
  handle() = default;
  explicit handle(HANDLE raw) : raw_(raw == INVALID_HANDLE_VALUE ? nullptr : raw) {}
  handle(const handle&) = delete;
  handle& operator=(const handle&) = delete;
  handle(handle&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  handle& operator=(handle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.raw_, nullptr));
    return *this;
  }
  ~handle() { reset(); }

  HANDLE get() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  void reset(HANDLE raw = nullptr) {
    if (raw_ != nullptr) CloseHandle(raw_);
    raw_ = raw;
  }

 private:
  HANDLE raw_ = nullptr;
};

}  // namespace trampoline::win32
