#include <gtest/gtest.h>

#include <algorithm>

#include "checker/check.h"
#include "checker/output.h"
#include "checker/status.h"
#include "checker/support.h"
#include "config/config_file.h"
#include "gateway_check/fixtures.h"
#include "worst_case_config.h"

// Each fixture file against the reports expected of it, in both forms.
namespace trampoline::checker {
namespace {

using checkertest::fixturePath;
using checkertest::readBytes;

TEST(CheckFixtures, EachFileGivesItsExpectedReportsAndStatus) {
  for (const gatewayfixtures::fixture& f : gatewayfixtures::all) {
    const std::string name = f.name;
    // Read as the trampoline reads a file's bytes, UTF-16 converted.
    const result<std::string> text = configText(readBytes(fixturePath(name + ".conf")));
    source from{name + ".conf", true, {}, {}, {}, {}};
    report r;
    if (text.ok()) {
      r = checkText(text.value());
    } else {
      from.readError = text.failure().message;
    }
    const findingList found = findingsOf(from, r);
    const int status = exitStatus(from, r, found);
    EXPECT_EQ(status, f.status) << name;
    EXPECT_EQ(textReport(from, r, found, status), readBytes(fixturePath(name + ".out"))) << name;
    EXPECT_EQ(jsonReport(from, r, found, status), readBytes(fixturePath(name + ".json"))) << name;
  }
}

// The costliest file: every line is looked at and reported; the first 32 header lines are
// admitted and all the rest refused but the last, which the cut at 64 KiB may leave without
// its "=".
TEST(CheckFixtures, TheWorstCaseIsReportedLineByLine) {
  const worstcase::config input;
  const report r = checkText(input.text);
  size_t refused = 0, admitted = 0;
  for (const lineReport& line : r.lines) {
    refused += line.what == verdict::refused;
    admitted += line.what == verdict::admitted;
  }
  EXPECT_EQ(r.lines.size(), static_cast<size_t>(input.headerLines + input.envLines));
  EXPECT_EQ(admitted, static_cast<size_t>(worstcase::heldLines));
  EXPECT_EQ(r.headerNames.size(), static_cast<size_t>(worstcase::heldLines));
  const bool cut_short = r.lines.back().what == verdict::noEquals;
  EXPECT_EQ(admitted + refused + cut_short, r.lines.size());
  EXPECT_EQ(r.outcome, route::unrouted);
  const source from{"gateway.conf", true, {}, {}, {}, {}};
  const findingList found = findingsOf(from, r);
  EXPECT_EQ(exitStatus(from, r, found), statusFailed);
  // A finding for each refused line and for the lack of a gateway; nothing else.
  EXPECT_EQ(found.errors, refused + 1);
  EXPECT_EQ(found.warnings, static_cast<size_t>(cut_short));
  const std::string text = textReport(from, r, found, statusFailed);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(found.size()) + 6);
}

}  // namespace
}  // namespace trampoline::checker
