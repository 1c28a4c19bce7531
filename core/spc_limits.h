// Control limits for the minute means and their spread, from a baseline of minute subgroups.
// Pure. Values in px. ComputeBaseline() returns false with a reason when the baseline cannot
// give limits (too few minutes, no spread).
//
// Which chart: a minute pools every reply of the sensor, a few to thousands. The baseline's
// typical (median) subgroup size decides once for the whole chart: up to 10 replies the range
// chart (X-bar and R), which is as good as the standard deviation for so few values and can
// be checked by hand; above 10 the standard-deviation chart (X-bar and s), since a range
// throws away all but two values of a large subgroup and its table ends at 25.
// Unequal sizes: every subgroup gets limits for its own size from the one process sigma the
// baseline estimates (centre +/- A2 d2 sigma or A3 c4 sigma, i.e. 3 sigma / sqrt(n)), so a
// minute with few replies is judged with wider limits rather than by a nominal size it does
// not have.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/spc_subgroups.h"

namespace spc {

enum class ChartKind { MeanRange, MeanStdDev };

// Subgroups of this many replies or fewer (median of the baseline) are charted by their range.
constexpr int kRangeChartMaxSize = 10;
// A baseline needs this many minutes with two or more replies (twenty or more give limits
// that hold; five is the least that tells a spread from a single odd minute).
constexpr int kMinBaselineMinutes = 5;

struct Limits {
  ChartKind kind = ChartKind::MeanStdDev;
  double centre = 0;    // grand mean of the baseline (weighted by replies), px
  double sigma = 0;     // within-minute process sigma: mean of R/d2 or of s/c4 per minute, px
  long long nominalN = 0;  // median replies per baseline minute
  int minutes = 0;      // baseline minutes used for sigma
  int64_t from = 0, to = 0;  // the baseline, seconds since 1970 UTC, [from, to)
};

// Where the baseline lies. Not fixed: the first hour of the data.
struct BaselineRange {
  bool fixed = false;
  int64_t from = 0, to = 0;  // seconds since 1970 UTC, [from, to)
};

bool ComputeBaseline(const std::vector<Subgroup>& subgroups, const BaselineRange& range,
                     Limits* out, std::string* error);

// Limits from the averages a worked example gives: grand mean, and the mean range (or the
// mean s) of subgroups of n values, 2 <= n <= 25.
Limits LimitsFromAverages(ChartKind kind, double grandMean, double averageSpread, int n);

// The limits for one subgroup of `n` replies.
struct PointLimits {
  double centre = 0, lower = 0, upper = 0;  // of the minute mean, px
  double sigmaOfMean = 0;                   // sigma / sqrt(n): one zone of the rules, px
  bool spreadJudged = false;  // false for n < 2, or n > 25 on a range chart
  double spreadCentre = 0, spreadLower = 0, spreadUpper = 0;  // of R or s, px
};
PointLimits LimitsAt(const Limits& limits, long long n);

// "X-bar/R" or "X-bar/s"; and the name of the sigma behind them ("R-bar/d2", "s-bar/c4").
const char* ChartName(ChartKind kind);
const char* SigmaName(ChartKind kind);
// The spread a subgroup shows on the chart of `kind`: its range or its s.
double SpreadOf(const Subgroup& g, ChartKind kind);

// The within-minute sigma of `subgroups` as the chart of `kind` estimates it (mean of R/d2
// over minutes of 2..25 replies, or of s/c4 over minutes of 2 or more); `used` gets how many
// minutes went in. 0 when none could.
double WithinSigma(const std::vector<const Subgroup*>& subgroups, ChartKind kind, int* used);

}  // namespace spc
