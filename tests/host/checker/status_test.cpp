#include <gtest/gtest.h>

#include "checker/check.h"

namespace trampoline::checker {
namespace {

TEST(ExitStatus, TellsTheRunAndWhetherEveryLineWasAdmitted) {
  const struct {
    const char* text;
    bool unreadable;
    int status;
  } cases[] = {
      {"base_url = https://x\n# a comment\n\nheader = X-A: 1\n", false, statusClean},
      {"base_url = https://x\nheader = X-A: 1\nheader = x-a: 2\n", false, statusClean},
      {"base_url = https://x\nheader = X-A\n", false, statusAttention},          // refused
      {"base_url = https://x\nbase-url = https://y\n", false, statusAttention},  // unknown
      {"base_url = https://x\nno separator\n", false, statusAttention},
      {"header = X-A: 1\n", false, statusAttention},  // unrouted
      {"failure_policy = closed\n", false, statusRefused},
      {"failure_policy = closed\nbase_url = https://x\n", true, statusUnreadable},
  };
  for (const auto& c : cases) {
    source from;
    if (c.unreadable) from.readError = "no config file";
    EXPECT_EQ(exitStatus(from, checkText(c.text)), c.status) << c.text;
  }
}

}  // namespace
}  // namespace trampoline::checker
