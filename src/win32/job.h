#pragma once

#include <windows.h>

#include "platform/platform.h"
#include "win32/handle.h"

namespace trampoline::win32 {

// A kill-on-close job of the system's; a start inside it needs its handle.
class windowsJob final : public killOnCloseJob {
 public:
  explicit windowsJob(handle job) : job_(std::move(job)) {}
  void release() override { job_.reset(); }
  HANDLE get() const { return job_.get(); }

 private:
  handle job_;
};

}  // namespace trampoline::win32
