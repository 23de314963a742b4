#include "win32/console_control.h"

#include <gtest/gtest.h>

namespace trampoline::win32 {
namespace {

// Wine delivers no real console events (and no Ctrl+Break at all), so the handler's answers
// are checked directly: only the two interrupts are taken, the rest end the trampoline.
TEST(ConsoleControl, TakesOnlyCtrlCAndCtrlBreak) {
  const struct {
    DWORD event;
    BOOL handled;
  } cases[] = {
      {CTRL_C_EVENT, TRUE},       {CTRL_BREAK_EVENT, TRUE},     {CTRL_CLOSE_EVENT, FALSE},
      {CTRL_LOGOFF_EVENT, FALSE}, {CTRL_SHUTDOWN_EVENT, FALSE}, {7, FALSE},
  };
  for (const auto& c : cases) EXPECT_EQ(onConsoleControl(c.event), c.handled) << c.event;
}

}  // namespace
}  // namespace trampoline::win32
