/*
 * Checks the benchmark statistics from samples to printed text. Samples in any order become a
 * median with a 95% interval whose ends are themselves samples, the interval is judged against an
 * aim, and both are put into words. Too few samples still give a median, but no interval and so no
 * verdict either way.
 */
#include "median_interval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace bench {
namespace {

// Worked out from the binomial distribution by hand: the k+1-th sample from each end bounds
// the median with at least 95% confidence; below 6 samples no interval does.
TEST(MedianInterval, TrimsAsTheBinomialTailAllows) {
  // The second number is the rank, from each end, of the sample that bounds the interval, with 0
  // for none. With 6 samples all fall on one side of the median with chance 2/64, about 3%, so the
  // extremes will do; with 5 it is 2/32, over 5%.
  const struct {
    size_t samples, trimmed;
  } cases[] = {{0, 0},  {1, 0},  {5, 0},  {6, 1},    {9, 2},
               {20, 6}, {21, 6}, {25, 8}, {100, 40}, {400, 180}};
  for (const auto& c : cases) EXPECT_EQ(trimmedFromEachEnd(c.samples), c.trimmed) << c.samples;
}

TEST(MedianInterval, BoundsAreTheSamplesAtThoseRanksWhateverTheirOrder) {
  // Each value equals its rank, so the bounds can be read off: rank 6 from below is 6, and from
  // above 20 + 1 - 6 = 15.
  std::vector<double> samples(20);
  std::iota(samples.begin(), samples.end(), 1.0);  // 1 .. 20
  std::shuffle(samples.begin(), samples.end(), std::mt19937(7));
  const medianInterval even = medianWithInterval(samples);
  EXPECT_EQ(even.median, 10.5);
  EXPECT_EQ(even.low, 6.0);
  EXPECT_EQ(even.high, 15.0);
  EXPECT_EQ(even.samples, 20u);

  // The outlier takes rank 21 and moves the upper bound only to rank 16, not towards 100.
  samples.push_back(100.0);  // 21 samples: the middle one is the median
  const medianInterval odd = medianWithInterval(samples);
  EXPECT_EQ(odd.median, 11.0);
  EXPECT_EQ(odd.low, 6.0);
  EXPECT_EQ(odd.high, 16.0);
}

// The aim is "at most": a figure misses only when even its interval's low end is beyond it.
TEST(MedianInterval, VerdictAgainstAnAim) {
  const auto figure = [](double low, double median, double high) {
    medianInterval f;
    f.low = low, f.median = median, f.high = high, f.samples = 100;
    return f;
  };
  // Against 1.02, a high end equal to the aim still meets it.
  const struct {
    const char* what;
    medianInterval figure;
    verdict expected;
    const char* word;
  } cases[] = {
      {"wholly above the aim", figure(1.03, 1.07, 1.27), verdict::missed, "MISSED"},
      {"straddling it, median above", figure(0.89, 1.07, 1.27), verdict::notShown, "not shown"},
      {"straddling it, median below", figure(0.95, 1.00, 1.05), verdict::notShown, "not shown"},
      {"low end on the aim", figure(1.02, 1.05, 1.10), verdict::notShown, "not shown"},
      {"wholly below it", figure(0.90, 0.95, 1.01), verdict::met, "met"},
      {"high end on the aim", figure(0.90, 0.95, 1.02), verdict::met, "met"},
      {"too few samples for an interval", medianWithInterval({0.5, 0.5, 0.5}), verdict::notShown,
       "not shown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge(c.figure, 1.02), c.expected) << c.what;
    EXPECT_STREQ(wordFor(judge(c.figure, 1.02)), c.word) << c.what;
  }
}

// Sorted, the middle two are 1.0 and 1.05, hence 1.025, and six samples are bounded by their
// extremes. With no decimals 0.8 and 1.2 both print as 1.
TEST(MedianInterval, DescribedWithItsIntervalOrWithoutOne) {
  std::vector<double> samples = {1.0, 1.1, 0.9, 1.2, 0.8, 1.05};
  EXPECT_EQ(describe(medianWithInterval(samples)), "1.025 (95% CI 0.800 to 1.200, n=6)");
  EXPECT_EQ(describeAim(medianWithInterval(samples), 1.5), "aim <= 1.50: met");
  EXPECT_EQ(describe(medianWithInterval(samples), 0, "ms"), "1 ms (95% CI 1 to 1, n=6)");
  EXPECT_EQ(describe(medianWithInterval({2.0, 4.0}), 1), "3.0 (n=2: too few for a 95% CI)");
  EXPECT_EQ(describe(medianWithInterval({}), 1), "0.0 (n=0: too few for a 95% CI)");
}

}  // namespace
}  // namespace bench
