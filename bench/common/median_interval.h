// Every bench's figures: the median of a figure's samples with a 95% confidence interval that
// assumes nothing about their distribution, and the verdict against an aim of "at most": met
// when the whole interval lies within the aim, MISSED only when it lies wholly beyond it, and
// "not shown" when it straddles the aim, which on a loaded machine is noise, not a miss.
// Header-only and free of any system call, so that the benches under Wine and the native ones
// share it, and the host tests hold it to its cases.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace bench {

struct medianInterval {
  double median = 0;
  // The interval; without enough samples for one (fewer than 6), the whole line.
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  size_t samples = 0;
};

// The number of sorted samples cut from each end: the largest k for which fewer than k of n
// samples fall below the true median with probability at most 2.5%, the number below it being
// Binomial(n, 1/2). The samples k+1 and n-k from the bottom then bound the median with at least
// 95% confidence, whatever the distribution.
inline size_t trimmedFromEachEnd(size_t n) {
  const double tail = 0.025;
  const double logHalfPower = -static_cast<double>(n) * std::log(2.0);
  const double logN = std::lgamma(static_cast<double>(n) + 1);
  double below = 0;  // P(X <= j)
  size_t k = 0;
  for (size_t j = 0; j < n; ++j) {
    below += std::exp(logN - std::lgamma(static_cast<double>(j) + 1) -
                      std::lgamma(static_cast<double>(n - j) + 1) + logHalfPower);
    if (below > tail) break;
    k = j + 1;
  }
  return k;
}

// The samples must be numbers (no NaN); an empty set gives a median of 0 and no interval.
inline medianInterval medianWithInterval(std::vector<double> samples) {
  medianInterval result;
  result.samples = samples.size();
  if (samples.empty()) return result;
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  result.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  if (const size_t k = trimmedFromEachEnd(n); k > 0) {
    result.low = samples[k - 1];
    result.high = samples[n - k];
  }
  return result;
}

enum class verdict { met, notShown, missed };

// Against an aim of at most `aim`.
inline verdict judge(const medianInterval& figure, double aim) {
  if (figure.high <= aim) return verdict::met;
  if (figure.low > aim) return verdict::missed;
  return verdict::notShown;
}

// The words make bench reads: MISSED fails it, "not shown" is listed, "met" passes.
inline const char* wordFor(verdict v) {
  switch (v) {
    case verdict::met:
      return "met";
    case verdict::notShown:
      return "not shown";
    case verdict::missed:
      return "MISSED";
  }
  return "MISSED";
}

// "1.013 (95% CI 0.982 to 1.051, n=400)", each number with `decimals` decimals; with a unit,
// "496 ms (95% CI 464 to 743, n=25)".
inline std::string describe(const medianInterval& figure, int decimals = 3, const char* unit = "") {
  char text[160];
  const char* space = *unit ? " " : "";
  if (figure.samples > 0 && std::isfinite(figure.low)) {
    std::snprintf(text, sizeof text, "%.*f%s%s (95%% CI %.*f to %.*f, n=%zu)", decimals,
                  figure.median, space, unit, decimals, figure.low, decimals, figure.high,
                  figure.samples);
  } else {
    std::snprintf(text, sizeof text, "%.*f%s%s (n=%zu: too few for a 95%% CI)", decimals,
                  figure.median, space, unit, figure.samples);
  }
  return text;
}

// "aim <= 1.02: not shown".
inline std::string describeAim(const medianInterval& figure, double aim, int decimals = 2) {
  char text[80];
  std::snprintf(text, sizeof text, "aim <= %.*f: %s", decimals, aim, wordFor(judge(figure, aim)));
  return text;
}

}  // namespace bench
