/*
 * Takes config texts through the checker's steps and compares the exit status that comes out.
 * checkText reads the text into a report, findingsOf draws the findings from source and report,
 * and exitStatus weighs the three together, so a row can break through any of these steps. A
 * second table holds worseStatus to a single ranking of the statuses.
 */
#include "checker/status.h"

#include <gtest/gtest.h>

#include "checker/check.h"

namespace trampoline::checker {
namespace {

TEST(ExitStatus, TellsTheRunAndTheWorstFinding) {
  const struct {
    const char* text;
    bool unreadable;
    int status;
  } cases[] = {
      {"base_url = https://x\n# a comment\n\nheader = X-A: 1\n", false, statusClean},
      {"base_url = https://x\nheader = X-A: 1\nheader = x-a: 2\n", false,
       statusWarned},                                                         // replaced
      {"base_url = https://x\nbase-url = https://y\n", false, statusWarned},  // unknown
      {"base_url = https://x\nno separator\n", false, statusWarned},
      {"base_url = https://x\nBase_URL = https://y\n", false, statusWarned},      // and a hint
      {"base_url = https://x\nfailure_policy = open\rx\n", false, statusWarned},  // CR only
      {"base_url = https://x\nheader = X-A\n", false, statusFailed},  // refused: an error
      {"base_url = https://x\nheader = X-A\nbase-url = y\n", false, statusFailed},
      {"header = X-A: 1\n", false, statusFailed},  // unrouted
      {"", false, statusFailed},
      {"base_url = https://x\xC2\xA0\n", false, statusFailed},  // a misleading character
      {"failure_policy = closed\n", false, statusRefused},
      {"failure_policy = closed\nbase_url = https://x\n", true, statusUnreadable},
  };
  for (const auto& c : cases) {
    source from;
    // The read error decides over the text: the row that sets it also has a base_url and a closed
    // policy, and still gives statusUnreadable.
    if (c.unreadable) from.readError = "no config file";
    const report r = checkText(c.text);
    EXPECT_EQ(exitStatus(from, r, findingsOf(from, r)), c.status) << c.text;
  }
}

// Of several files, the status that says the most: 0, 2, 1, 66, 78 in rising order.
TEST(WorseStatus, OrdersTheStatusesOfSeveralFiles) {
  const int rising[] = {statusClean, statusWarned, statusFailed, statusUnreadable, statusRefused};
  // Tries both orders of each pair, and each status against itself. The place in the array ranks,
  // not the number: statusWarned (2) against statusFailed (1) must give 1, where a plain maximum
  // would give 2.
  for (size_t a = 0; a < std::size(rising); ++a) {
    for (size_t b = 0; b < std::size(rising); ++b) {
      EXPECT_EQ(worseStatus(rising[a], rising[b]), rising[std::max(a, b)]) << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace trampoline::checker
