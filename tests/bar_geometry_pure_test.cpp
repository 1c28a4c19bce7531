// Geometry of the bar graph of the CCD line: the cursor position by measuring mode and its
// clamps, the red bars beside the edges and the green tolerance windows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/bar_geometry.h"

namespace {

// One reply and identity as the bar graph sees it. Unless a row says otherwise: both edges
// found, the sensor's positions equal, CCD window and axis 1 .. 1024.
struct Line {
  bar::Inputs in{0, 0, 2, 0, 0, 0, 0, 0, 1, 1024, 1024};
  Line mode(int m) const { Line l = *this; l.in.mode = m; return l; }
  Line edges(int ledge, int redge, int edcnt = 2) const {
    Line l = *this;
    l.in.ledge = ledge, l.in.redge = redge, l.in.edcnt = edcnt;
    return l;
  }
  Line positions(int mvstart, int mvend) const {
    Line l = *this;
    l.in.mvstart = mvstart, l.in.mvend = mvend;
    return l;
  }
  Line setPoint(int p9, int tolerance) const { Line l = *this; l.in.p9 = p9, l.in.p10 = tolerance; return l; }
  Line window(int pixB, int pixE) const { Line l = *this; l.in.pixB = pixB, l.in.pixE = pixE; return l; }
  Line axis(int ccdsubpixel) const { Line l = *this; l.in.ccdsubpixel = ccdsubpixel; return l; }
};
Line Mode(int m) { return Line().mode(m); }

using Spans = std::vector<std::pair<int, int>>;

struct BarCase {
  const char* name;
  Line line;
  int cursor;
  Spans red, green;
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

const BarCase kCases[] = {
    {"LeftEdgeModeFollowsLedge", Mode(0).edges(300, 700).setPoint(500, 50), 300,
     {{1, 300}, {700, 1024}}, {{450, 550}}},
    {"RightEdgeModeFollowsRedge", Mode(1).edges(300, 700).setPoint(500, 50), 700,
     {{1, 300}, {700, 1024}}, {{450, 550}}},
    {"DistanceModeCentresTwoWindowsOnTheMiddle", Mode(2).edges(300, 700).setPoint(400, 40), 500,
     {{1, 300}, {700, 1024}}, {{280, 320}, {680, 720}}},
    {"DistanceModeWithoutEdgesHasNoGreen", Mode(2).edges(300, 700, 0).setPoint(400, 40), 500,
     {{1, 300}, {700, 1024}}, {}},
    // Ledge 0: position 1, raised to pixB; the first window's start is pulled to 1, its end
    // is not corrected, the second window is drawn as computed.
    {"DistanceModeMissingEdgeSitsAtPixB",
     Mode(2).edges(0, 700, 1).positions(5, 9).setPoint(400, 40).window(20, 1000), 20,
     {{0, 1000}}, {{1, -160}, {200, 240}}},
    {"DistanceModeSecondWindowIsNotClamped", Mode(2).edges(800, 1000).setPoint(400, 40), 900,
     {{1, 800}, {1000, 1024}}, {{680, 720}, {1080, 1120}}},
    {"CentreModeRoundsTheMiddleDown", Mode(3).edges(301, 700).setPoint(500, 50), 500,
     {{1, 301}, {700, 1024}}, {{450, 550}}},
    {"ModesAboveThreeBehaveAsCentre", Mode(7).edges(301, 700).setPoint(500, 50), 500,
     {{1, 301}, {700, 1024}}, {{450, 550}}},
    {"CentreModeWithAMissingEdgeSitsAt1", Mode(3).edges(300, 0, 1).positions(9, 5).setPoint(500, 50),
     1, {{1, 300}}, {{450, 550}}},
    {"OneEdgeWithStartBeforeEndShadesToPixE",
     Mode(0).edges(300, 0, 1).positions(5, 9).setPoint(500, 50).window(1, 900), 300,
     {{300, 900}}, {{450, 550}}},
    {"OneEdgeOtherwiseShadesFrom1",
     Mode(0).edges(300, 0, 1).positions(9, 9).setPoint(500, 50).window(1, 900), 300,
     {{1, 300}}, {{450, 550}}},
    {"ToleranceAboveSetPointStartsWindowAt1", Mode(0).edges(300, 700).setPoint(30, 50), 300,
     {{1, 300}, {700, 1024}}, {{1, 80}}},
    {"WindowStartingAt0StaysThere", Mode(0).edges(300, 700).setPoint(50, 50), 300,
     {{1, 300}, {700, 1024}}, {{0, 100}}},
    {"WindowPastTheLineEndsAtCcdsubpixel", Mode(0).edges(300, 700).setPoint(1000, 50), 300,
     {{1, 300}, {700, 1024}}, {{950, 1024}}},
    {"WindowEndingAtCcdsubpixelMinus1StaysThere", Mode(0).edges(300, 700).setPoint(1000, 23), 300,
     {{1, 300}, {700, 1024}}, {{977, 1023}}},
    {"PositionBelowPixBIsRaised", Mode(0).edges(5, 700).setPoint(500, 50).window(10, 1000), 10,
     {{1, 5}, {700, 1000}}, {{450, 550}}},
    {"PositionAbovePixEIsLowered", Mode(1).edges(300, 1020).setPoint(500, 50).window(10, 1000),
     1000, {{1, 300}, {1020, 1000}}, {{450, 550}}},
    {"PositionAboveTheAxisIsLowered",
     Mode(1).edges(300, 2100).setPoint(500, 50).window(1, 4096).axis(2048), 2048,
     {{1, 300}, {2100, 4096}}, {{450, 550}}},
};

Spans AsSpans(const bar::Span* spans, int count) {
  Spans out;
  for (int i = 0; i < count; ++i) out.emplace_back(spans[i].from, spans[i].to);
  return out;
}

class BarGeometry : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarGeometry, CursorRedBarsAndGreenWindows) {
  const BarCase& c = GetParam();
  const bar::Geometry g = bar::Compute(c.line.in);
  EXPECT_EQ(g.pos, c.cursor);
  EXPECT_EQ(AsSpans(g.red, g.redCount), c.red);
  EXPECT_EQ(AsSpans(g.green, g.greenCount), c.green);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, BarGeometry, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The clamps run in a fixed order, so a window wider than the axis still ends on the axis
// and an empty window (pixE below pixB) leaves the position at pixE.
TEST(BarGeometryClamp, RunsPixBThenPixEThenTheAxis) {
  struct Row { const char* name; int pos, pixB, pixE, sub, expected; };
  const Row rows[] = {
      {"inside_kept", 500, 1, 1024, 1024, 500},
      {"below_window", 0, 20, 1000, 1024, 20},
      {"window_past_axis", 3000, 1, 4096, 2048, 2048},
      {"empty_window_takes_pixE", 500, 600, 400, 1024, 400},
      {"zero_window_start_raised_to_1", 0, 0, 1024, 1024, 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(bar::ClampPosition(r.pos, r.pixB, r.pixE, r.sub), r.expected) << r.name;
}

}  // namespace
