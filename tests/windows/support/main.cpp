// The Windows test program's entry: GoogleTest, with one closing line that counts passes,
// failures and skips apart. Run whole (the bundle's run-tests.cmd) that line is the
// verdict; a skip never counts as a pass.
#include <gtest/gtest.h>

#include <cstdio>

namespace {

class closingCount final : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
      const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
      for (int j = 0; j < suite.total_test_count(); ++j) {
        const ::testing::TestInfo& test = *suite.GetTestInfo(j);
        if (!test.should_run()) continue;
        const ::testing::TestResult& result = *test.result();
        if (result.Failed()) {
          ++failed;
        } else if (result.Skipped()) {
          ++skipped;
        } else {
          ++passed;
        }
      }
    }
    // A failure outside every test (a global set-up, say) fails the run all the same.
    if (unit.ad_hoc_test_result().Failed()) ++failed;
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new closingCount);
  return RUN_ALL_TESTS();
}
