// The video view against the virtual sensor through its pseudo-terminal: what one cycle puts
// on the wire, stopping in the middle of a block series, a failed block, what is drawn for
// each threshold source and each procedure the sensor reports, the loop nested in the run
// loop, and a port that vanishes while the loop runs.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <functional>
#include <qcustomplot.h>
#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "link/exchange.h"
#include "link/port_setup.h"
#include "monitor/video_view.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"

namespace {

constexpr uint16_t kUntouched = 0xBEEF;

// Runs `action` once, from the event handling of whatever loop is running, as soon as `when`
// holds. The action may itself run a loop (a nested button press).
class OnceWhen {
 public:
  // Every `intervalMs`; 0 looks on every pass of the event loop, for a condition that may last
  // a moment only, and keeps the loop from sleeping: where the condition lasts, give it 1 ms.
  OnceWhen(std::function<bool()> when, std::function<void()> action, int intervalMs = 0) {
    QObject::connect(&m_timer, &QTimer::timeout, [this, when, action] {
      if (m_done || !when()) return;
      m_done = true;
      m_timer.stop();
      action();
    });
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.start(intervalMs);
  }
  bool done() const { return m_done; }

 private:
  QTimer m_timer;
  bool m_done = false;
};

int countFrames(const std::vector<sim::ReceivedFrame>& frames, int order, int sub = -1) {
  return static_cast<int>(std::count_if(frames.begin(), frames.end(), [&](const auto& f) {
    return f.order == order && (sub < 0 || f.sub == sub);
  }));
}

// The requests as "8" and "9/start" words, for comparing whole sequences.
std::vector<std::string> wire(const std::vector<sim::ReceivedFrame>& frames) {
  std::vector<std::string> out;
  for (const auto& f : frames)
    out.push_back(f.order == 9 ? "9/" + std::to_string(f.sub) : std::to_string(f.order));
  return out;
}

std::vector<std::string> cycles(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    for (const char* w : {"8", "9/0", "9/64", "9/128", "9/192"}) out.push_back(w);
  return out;
}

// The y values of plot `index` of the video graph, in the order plotted.
std::vector<double> curve(int index) {
  QCPGraph* g = CtrlPlot(pHandle, PANEL_GRAPHVideo)->graph(index);
  std::vector<double> ys;
  for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) ys.push_back(it->value);
  return ys;
}

std::vector<double> asCurve(const uint16_t* a) { return std::vector<double>(a, a + 256); }
std::vector<double> shownLine() { return asCurve(ShownThresholdLine().data()); }

int dimmed(int control) {
  int d = -1;
  GetCtrlAttribute(pHandle, control, ATTR_DIMMED, &d);
  return d;
}

int visible(int control) {
  int v = -1;
  GetCtrlAttribute(pHandle, control, ATTR_VISIBLE, &v);
  return v;
}

class VideoView : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    sensor->setObjectFrozen(true);
    sensor->clearReceived();
  }
  int rawRequests() const { return countFrames(sensor->receivedFrames(), 8); }
  // Presses Video and returns when the loop has ended; a loop that does not end within
  // `seconds` is stopped and reported.
  void runVideo(double seconds = 8.0) {
    const double start = Timer();
    OnceWhen guard([&] { return Timer() - start > seconds; },
                   [] {
                     ADD_FAILURE() << "the video loop did not end";
                     Click(pHandle, PANEL_BTNStop);
                   },
                   50);
    SimulateCtrlEvent(pHandle, PANEL_BTNVideo, EVENT_COMMIT);
  }
  // Runs the video loop and presses Stop as the status line first shows `text`; false when
  // it never did.
  [[nodiscard]] bool runVideoUntil(const std::string& text) {
    bool stopped = false;
    StatusTexts stop([&](const std::string& shown) {
      if (stopped || shown != text) return;
      stopped = true;
      Click(pHandle, PANEL_BTNStop);
    });
    runVideo();
    return stopped;
  }
  void expectIdleWithButtonsUsable() {
    EXPECT_EQ(stop_flag, 1);
    for (int b : {PANEL_BTNRun, PANEL_BTNGet, PANEL_BTNVideo}) EXPECT_EQ(dimmed(b), 0) << b;
    EXPECT_EQ(visible(PANEL_GRAPHVideo), 1);
    EXPECT_EQ(visible(PANEL_STRIPRaw), 0);
  }
};

TEST_F(VideoView, EachCycleIsOneRawRequestAndFourBlocksThenBothCurvesAreDrawn) {
  SetCtrlVal(pHandle, PANEL_RBTEeprom, 1);
  SetCtrlVal(pHandle, PANEL_RBTRam, 0);
  target = EEPROM;
  std::fill(std::begin(adcbuf), std::end(adcbuf), kUntouched);
  OnceWhen stop([&] { return rawRequests() >= 3; }, [] { Click(pHandle, PANEL_BTNStop); });
  runVideo();

  const auto frames = sensor->receivedFrames();
  // The stop came during the third cycle, which still ran to its end.
  EXPECT_EQ(wire(frames), cycles(3));
  for (const auto& f : frames) {
    if (f.order == 9) {
      EXPECT_EQ(f.payload[0], 0) << "video line source";
    }
  }
  expectIdleWithButtonsUsable();
  int ram = -1, eeprom = -1;
  GetCtrlVal(pHandle, PANEL_RBTRam, &ram);
  GetCtrlVal(pHandle, PANEL_RBTEeprom, &eeprom);
  EXPECT_EQ(ram, 1);
  EXPECT_EQ(eeprom, 0);
  EXPECT_EQ(target, RAM);

  EXPECT_EQ(std::count(std::begin(adcbuf), std::end(adcbuf), kUntouched), 0);
  ASSERT_EQ(GraphPlotCount(pHandle, PANEL_GRAPHVideo), 2);
  QCustomPlot* plot = CtrlPlot(pHandle, PANEL_GRAPHVideo);
  EXPECT_EQ(plot->graph(0)->pen().color().rgb() & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(plot->graph(1)->pen().color().rgb() & 0xFFFFFF, 0x008000u);
  EXPECT_EQ(curve(0), asCurve(adcbuf));
  EXPECT_EQ(curve(1), shownLine());
  EXPECT_EQ(plot->yAxis->range().lower, 0.0);
  EXPECT_EQ(plot->yAxis->range().upper, YAXISMAX);

  // The frame handler is back: an ordinary exchange works at once.
  EXPECT_EQ(CheckComLine(com), 1);
}

TEST_F(VideoView, StopDuringABlockReadStillReadsAndDrawsTheWholeCycle) {
  std::fill(std::begin(adcbuf), std::end(adcbuf), kUntouched);
  ASSERT_TRUE(runVideoUntil("Waiting for Data[64] Block 1 ..."));
  EXPECT_EQ(wire(sensor->receivedFrames()), cycles(1));
  EXPECT_EQ(std::count(std::begin(adcbuf), std::end(adcbuf), kUntouched), 0);
  EXPECT_EQ(curve(0), asCurve(adcbuf));
  expectIdleWithButtonsUsable();
  EXPECT_EQ(CheckComLine(com), 1);
}

TEST_F(VideoView, AFailedSecondBlockSkipsTheRestOfTheSeriesKeepsTheirPointsAndTheLoopGoesOn) {
  std::fill(std::begin(adcbuf), std::end(adcbuf), kUntouched);
  SetLinkTimeoutScale(0.3);  // the dropped block's timeout is all the test waits for
  // The test acts on the status texts as the tool shows them: the drop is armed once the first
  // block has come, before the second is asked for, and Stop is pressed as the second cycle
  // asks for its first block. By then the first cycle's blocks have been taken, since the raw
  // reply behind them came clean.
  std::vector<std::string> texts;
  std::vector<uint16_t> afterFirstCycle;
  int plotsAfterFirstCycle = -1;
  int firstBlocks = 0;
  bool armed = false;
  StatusTexts watch([&](const std::string& text) {
    texts.push_back(text);
    if (!armed && text == "Data[64] block received!") {
      armed = true;
      sensor->setFault(sim::Fault::DropReply);
    }
    if (text == "Waiting for Data[64] Block 0 ..." && ++firstBlocks == 2) {
      afterFirstCycle.assign(adcbuf, adcbuf + 256);
      plotsAfterFirstCycle = GraphPlotCount(pHandle, PANEL_GRAPHVideo);
      Click(pHandle, PANEL_BTNStop);
    }
  });
  runVideo();

  std::vector<std::string> expected = {"8", "9/0", "9/64"};
  for (const auto& w : cycles(1)) expected.push_back(w);
  EXPECT_EQ(wire(sensor->receivedFrames()), expected);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Timeout-RS-232 while reading 64 data-words!"),
            texts.end());
  ASSERT_EQ(afterFirstCycle.size(), 256u);
  EXPECT_EQ(std::count(afterFirstCycle.begin(), afterFirstCycle.begin() + 64, kUntouched), 0);
  EXPECT_EQ(std::count(afterFirstCycle.begin() + 64, afterFirstCycle.end(), kUntouched), 192);
  EXPECT_EQ(plotsAfterFirstCycle, 2) << "the failed cycle is drawn all the same";
  expectIdleWithButtonsUsable();
}

struct SlideCase {
  const char* name;
  uint16_t yAxisMax;  // the graph's axis for the video line the sensor reports
  unsigned short percent;
  uint16_t word;      // the flat line in the sensor's 1024 scale
  uint16_t drawn;     // where the graph shows it
  const char* legend;
};

class VideoSlide : public VideoView, public ::testing::WithParamInterface<SlideCase> {};

// The flat line keeps the sensor's 1024 scale in thdArray, and is drawn at the slide's percent
// of the graph's axis: at the default 50 % an 8-bit video line shows it mid-height instead of
// far above the axis.
TEST_P(VideoSlide, DrawsTheFlatLineAtThePercentOfTheGraphAxisAndKeepsTheSensorScale) {
  const SlideCase& c = GetParam();
  YAXISMAX = c.yAxisMax;
  const uint16_t word4 = parameter[4];
  SetCtrlVal(pPara2, PARA2_SLIDEVideoThreshold, c.percent);
  SimulateCtrlEvent(pPara2, PARA2_SLIDEVideoThreshold, EVENT_VAL_CHANGED);

  EXPECT_EQ(std::count(std::begin(thdArray), std::end(thdArray), c.word), 256);
  EXPECT_EQ(curve(1), std::vector<double>(256, c.drawn));
  EXPECT_EQ(curve(0), asCurve(adcbuf));
  QCustomPlot* plot = CtrlPlot(pHandle, PANEL_GRAPHVideo);
  EXPECT_EQ(plot->yAxis->range().upper, c.yAxisMax);
  EXPECT_EQ(plot->graph(1)->name().toStdString(), c.legend);
  EXPECT_TRUE(plot->legend->visible());
  // A line along the top edge is told from a threshold of 100 % by its dashes.
  EXPECT_EQ(plot->graph(1)->pen().style(), c.percent > 100 ? Qt::DashLine : Qt::SolidLine);
  EXPECT_EQ(parameter[4], word4) << "the parameter word follows only at the next panel read";
}

INSTANTIATE_TEST_SUITE_P(
    Table, VideoSlide,
    ::testing::Values(  // slide: 10 to 950
        SlideCase{"EightBitDefaultLiesMidAxis", 256, 50, 512, 128, "Threshold 50 %"},
        SlideCase{"EightBitRoundsDown", 256, 33, 337, 84, "Threshold 33 %"},
        SlideCase{"EightBitSlideBottom", 256, 10, 102, 25, "Threshold 10 %"},
        SlideCase{"EightBitFullScaleAtAxisTop", 256, 100, 1024, 256, "Threshold 100 %"},
        SlideCase{"EightBitSlideTopMarkedAtTheAxisTop", 256, 950, 9728, 256,
                  "Threshold 950 % (above the top)"},
        SlideCase{"TenBitJustAboveTheAxis", 1024, 101, 1034, 1024, "Threshold 101 % (above the top)"},
        SlideCase{"TenBitDrawsTheSensorScale", 1024, 50, 512, 512, "Threshold 50 %"},
        SlideCase{"TenBitRoundsDown", 1024, 33, 337, 337, "Threshold 33 %"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoView, TheThresholdSourceSwitchChoosesTheCurveEachCycleAndTheSlideOverridesOnce) {
  for (int i = 0; i < 256; ++i) thdArrayEE[i] = static_cast<uint16_t>(3 * i);
  const struct {
    int source;
    const uint16_t* drawn;
  } cases[] = {{0, thdArray}, {1, thdArrayEE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    SetCtrlVal(pPara2, PARA2_BINSWThresholdSource, c.source);
    EXPECT_TRUE(runVideoUntil("Waiting for Data[64] Block 0 ...")) << "never shown";
    EXPECT_EQ(curve(1), c.drawn == thdArray ? shownLine() : asCurve(c.drawn));
  }
  // Switch on: the slide still draws its own flat line, once.
  SetCtrlVal(pPara2, PARA2_SLIDEVideoThreshold, static_cast<unsigned short>(40));
  SimulateCtrlEvent(pPara2, PARA2_SLIDEVideoThreshold, EVENT_VAL_CHANGED);
  EXPECT_EQ(curve(1), std::vector<double>(256, YAXISMAX * 40 / 100));
  EXPECT_TRUE(runVideoUntil("Waiting for Data[64] Block 0 ...")) << "never shown";
  EXPECT_EQ(curve(1), asCurve(thdArrayEE));
}

struct ProcedureCase {
  const char* name;
  int trk;          // procedure the sensor reports
  int actBefore;    // procedure this tool started
  bool endsByItself;
  int actAfter;
};

class VideoProcedure : public VideoView, public ::testing::WithParamInterface<ProcedureCase> {};

TEST_P(VideoProcedure, DrawsTheProcedureAndEndsTheWatchWhenItIsOver) {
  const ProcedureCase& c = GetParam();
  sensor->setTrackingState(c.trk);
  act_flag = c.actBefore;
  for (int i = 0; i < 256; ++i) adbuf100[i] = static_cast<uint16_t>(1000 - i);
  // At the first block of each cycle: the power shown (drawn by the cycle before) and the
  // power just decoded for this cycle.
  std::vector<int> powerShown, powerDecoded;
  {
    StatusTexts record([&](const std::string& text) {
      if (text != "Waiting for Data[64] Block 0 ...") return;
      int shown = -1;
      GetCtrlVal(pPara2, PARA2_NUMLaserPower, &shown);
      powerShown.push_back(shown);
      powerDecoded.push_back(dynpow);
    });
    OnceWhen stop([&] { return rawRequests() >= 3; }, [] { Click(pHandle, PANEL_BTNStop); });
    runVideo();
  }

  EXPECT_EQ(wire(sensor->receivedFrames()), cycles(c.endsByItself ? 1 : 3));
  EXPECT_EQ(act_flag, c.actAfter);
  expectIdleWithButtonsUsable();
  EXPECT_EQ(trk_flag, c.trk);
  switch (c.trk) {
    case 1: {
      EXPECT_EQ(curve(0), asCurve(adcbuf));
      EXPECT_EQ(curve(1), std::vector<double>(256, 0.0));
      int shown = -1;
      GetCtrlVal(pPara2, PARA2_NUMLaserPower, &shown);
      EXPECT_EQ(shown, dynpow);
      ASSERT_EQ(powerShown.size(), 3u);
      for (size_t k = 1; k < powerShown.size(); ++k) EXPECT_EQ(powerShown[k], powerDecoded[k - 1]) << k;
      break;
    }
    case 2:
      EXPECT_EQ(curve(0), asCurve(adbuf100));
      EXPECT_EQ(curve(1), asCurve(adcbuf));
      break;
    default:
      EXPECT_EQ(curve(0), asCurve(adcbuf));
      EXPECT_EQ(curve(1), shownLine());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VideoProcedure,
    ::testing::Values(
        ProcedureCase{"PowerRunsOnUntilStopped", 1, 0, false, 0},
        // Stopped by hand while the sensor still adjusts: the watch stays pending.
        ProcedureCase{"PowerWatchStoppedByHandKeepsActFlag", 1, 1, false, 1},
        ProcedureCase{"TrackingDrawsReferenceAgainstLiveLine", 2, 2, false, 2},
        ProcedureCase{"WatchEndsAtFirstCycleWithoutProcedure", 0, 2, true, 0},
        ProcedureCase{"PlainVideoRunsUntilStopped", 0, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoView, VideoStartedInsideTheRunLoopEndsBothWithOneStop) {
  int videoFrames = -1;
  OnceWhen video([&] { return rawRequests() >= 3; },
                 [&] { SimulateCtrlEvent(pHandle, PANEL_BTNVideo, EVENT_COMMIT); });
  OnceWhen stop([&] { return countFrames(sensor->receivedFrames(), 9, 192) >= 2; },
                [&] {
                  videoFrames = static_cast<int>(sensor->receivedFrames().size());
                  Click(pHandle, PANEL_BTNStop);
                });
  const double start = Timer();
  OnceWhen guard([&] { return Timer() - start > 8.0; },
                 [] {
                   ADD_FAILURE() << "the loops did not end";
                   stop_flag = 1;
                 });
  SimulateCtrlEvent(pHandle, PANEL_BTNRun, EVENT_COMMIT);

  ASSERT_TRUE(video.done());
  ASSERT_TRUE(stop.done());
  expectIdleWithButtonsUsable();
  // Nothing more goes out once both loops have ended (a request in flight at Stop is logged
  // before the marker, and cleared with it).
  ASSERT_TRUE(MarkerLogged(*sensor, true));
  sensor->clearReceived();
  EXPECT_TRUE(FramesSentSoFar(*sensor).empty());
  EXPECT_GT(videoFrames, 0);
  EXPECT_EQ(CheckComLine(com), 1);
}

// The far end hangs up between two blocks: the port is closed at once and the status line
// says it has gone.
TEST_F(VideoView, APortThatVanishesMidSeriesEndsTheLoopAndSaysThePortHasGone) {
  SetLinkTimeoutScale(0.2);  // nothing answers after the unplug: only the timeout is waited for
  bool unplugged = false;
  {
    StatusTexts unplug([&](const std::string& text) {
      if (unplugged || text != "Data[64] block received!") return;  // the first block, before the second
      unplugged = true;
      sensor->stop();
    });
    runVideo();
  }
  ASSERT_TRUE(unplugged);
  EXPECT_EQ(StatusLine(), "COM1 " + sensor->slavePath() + " has gone: waiting for it to come back");
  expectIdleWithButtonsUsable();
}

// On a line paced like the real one, the blocks of the video loop are taken at their 128th byte
// without waiting for the line to go quiet; a block with more bytes than that must still never
// reach the curve, shifted or not: its tail follows it on the line and the whole line is
// refused.
class PacedVideoView : public VideoView {
 protected:
  sim::Options sensorOptions() const override {
    sim::Options o;
    o.paced = true;
    return o;
  }
};

struct LineCase {
  const char* name;
  sim::Fault fault;
  int untouched;  // points of the curve left as they were
};

TEST_F(PacedVideoView, ABlockLongerThanAskedKeepsItsWholeLineOffTheCurve) {
  const LineCase cases[] = {
      {"CleanLine", sim::Fault::None, 0},
      {"StrayBytesInFront", sim::Fault::StrayBytes, 256},
      {"LongReply", sim::Fault::LongReply, 256},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::fill(std::begin(adcbuf), std::end(adcbuf), kUntouched);
    sensor->setFault(c.fault);
    sensor->clearReceived();
    // A refused line is said so in the status line while the loop goes on, never passed off as
    // shown; a clean loop runs its cycles without that text.
    bool toldRefused = false;
    StatusTexts watch([&](const std::string& text) {
      toldRefused |= text.find("refused") != std::string::npos;
    });
    OnceWhen stop([&] { return rawRequests() >= 3; }, [] { Click(pHandle, PANEL_BTNStop); }, 1);
    runVideo();
    ASSERT_TRUE(stop.done()) << "the loop goes on after a refused line";
    EXPECT_EQ(toldRefused, c.untouched > 0);
    EXPECT_EQ(std::count(std::begin(adcbuf), std::end(adcbuf), kUntouched), c.untouched);
    EXPECT_EQ(curve(0), asCurve(adcbuf));
    expectIdleWithButtonsUsable();
  }
}

}  // namespace
