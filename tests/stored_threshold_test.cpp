// The stored threshold curve: reading it back in four blocks when the source switch is on,
// no traffic when it is off, a failed block, storing it, and the read at start-up.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/controls.h"
#include "state/globals.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/monitor_helpers.h"
#include "tests/support/tool_fixture.h"
#include "tracking/stored_threshold.h"

namespace {

constexpr uint16_t kOld = 0xFFFF;  // no point of a real curve: marks words not replaced

class StoredThreshold : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    sensor->clearReceived();
    std::fill(std::begin(thdArrayEE), std::end(thdArrayEE), kOld);
  }
  void setSwitch(int on) { SetCtrlVal(pPara2, PARA2_BINSWThresholdSource, on); }
  std::vector<uint16_t> sensorCurve() const {
    std::vector<uint16_t> c(256);
    sensor->thresholdCurve(c.data());
    return c;
  }
  // The threshold curve now drawn on the video graph (the second plot).
  std::vector<uint16_t> drawnThreshold() const {
    std::vector<uint16_t> out;
    QCustomPlot* plot = CtrlPlot(pHandle, PANEL_GRAPHVideo);
    if (!plot || plot->graphCount() < 2) return out;
    for (auto it = plot->graph(1)->data()->constBegin(); it != plot->graph(1)->data()->constEnd(); ++it)
      out.push_back(static_cast<uint16_t>(it->value));
    return out;
  }
  // The frame handler is back: an ordinary exchange gets its reply.
  void expectFrameHandlerInstalled() {
    Click(pPara2, PARA2_BTNExitAutoTrack);
    EXPECT_EQ(StatusLine(), "Threshold auto-tracking stopped!");
  }
};

TEST_F(StoredThreshold, SwitchOffDrawsTheSlideThresholdWithoutTraffic) {
  setSwitch(0);
  Click(pPara2, PARA2_CBTNGetThreshold);
  EXPECT_TRUE(FramesSentSoFar(*sensor).empty());
  EXPECT_EQ(drawnThreshold(), ShownThresholdLine());
  EXPECT_EQ(thdArrayEE[0], kOld);
}

TEST_F(StoredThreshold, SwitchOnReadsAllFourBlocksAndDrawsThem) {
  setSwitch(1);
  Click(pPara2, PARA2_CBTNGetThreshold);
  const auto frames = sensor->receivedFrames();
  ASSERT_EQ(frames.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(frames[k].order, 9);
    EXPECT_EQ(frames[k].sub, 64 * k);
    EXPECT_EQ(frames[k].payload[0], 1);  // source: the stored curve
  }
  const auto curve = sensorCurve();
  EXPECT_EQ(std::vector<uint16_t>(std::begin(thdArrayEE), std::end(thdArrayEE)), curve);
  EXPECT_EQ(drawnThreshold(), curve);
  EXPECT_EQ(src_flag, 1);
  EXPECT_EQ(NewestStatusText(), "Data[64] block received!");
  expectFrameHandlerInstalled();
}

TEST_F(StoredThreshold, FailedSecondBlockEndsTheSeriesAndKeepsTheRest) {
  setSwitch(1);
  // Paced, the first block is still on its way when its request shows in the log; the
  // sensor has decided that reply already, so only the second one is dropped.
  sensor->setPaced(true);
  LoopDriver dropSecond([&] {
    for (const auto& f : sensor->receivedFrames())
      if (f.order == 9 && f.sub == 0) {
        sensor->setFault(sim::Fault::DropReply);
        return true;
      }
    return false;
  });
  GetEEThreshold();
  sensor->setPaced(false);

  const auto frames = sensor->receivedFrames();
  ASSERT_EQ(CountOrders(frames, 9), 2);  // blocks 0 and 64, nothing after the failure
  const auto curve = sensorCurve();
  EXPECT_TRUE(std::equal(thdArrayEE, thdArrayEE + 64, curve.begin()));
  EXPECT_TRUE(std::all_of(thdArrayEE + 64, thdArrayEE + 256, [](uint16_t v) { return v == kOld; }));
  EXPECT_EQ(StatusLine(), "Timeout-RS-232 while reading 64 data-words!");
  // The curve is drawn all the same, and the port has its frame handler again.
  EXPECT_EQ(drawnThreshold(), std::vector<uint16_t>(std::begin(thdArrayEE), std::end(thdArrayEE)));
  sensor->clearReceived();
  expectFrameHandlerInstalled();
}

TEST_F(StoredThreshold, PressDuringVideoLoopEndsItAndShowsTheStoredCurve) {
  LoopDriver press([&] {
    if (CountOrders(sensor->receivedFrames(), 9) < 4) return false;  // a cycle has been read
    setSwitch(1);
    Click(pPara2, PARA2_CBTNGetThreshold);
    return true;
  });
  SimulateCtrlEvent(pHandle, PANEL_BTNVideo, EVENT_COMMIT);
  EXPECT_FALSE(press.safetyStopUsed());
  EXPECT_EQ(stop_flag, 1);
  const auto curve = sensorCurve();
  EXPECT_EQ(std::vector<uint16_t>(std::begin(thdArrayEE), std::end(thdArrayEE)), curve);
  EXPECT_EQ(drawnThreshold(), curve);
  sensor->clearReceived();
  expectFrameHandlerInstalled();
}

TEST_F(StoredThreshold, SaveSendsTheStoreOrderAndSaysTheCurveWasStored) {
  SetStatus("Data[64] block received!");
  Click(pPara2, PARA2_CBTNSaveThreshold);
  const auto frames = sensor->receivedFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].order, 13);
  EXPECT_EQ(frames[0].sub, 3);
  EXPECT_EQ(StatusLine(), "Threshold curve stored in sensor!");
  // The stored curve is served from now on.
  setSwitch(1);
  sensor->clearReceived();
  Click(pPara2, PARA2_CBTNGetThreshold);
  EXPECT_EQ(std::vector<uint16_t>(std::begin(thdArrayEE), std::end(thdArrayEE)), sensorCurve());
}

// The link set-up reads the curve after both pages, with the switch as the pages left it.
TEST_F(StoredThreshold, LinkSetUpReadsTheCurveWhenTheSwitchIsOn) {
  for (int on : {1, 0}) {
    SCOPED_TRACE(on);
    uint16_t page[15];
    sensor->ramPage(0, page);
    page[14] = static_cast<uint16_t>(on);  // parameter[17], the threshold source
    sensor->setRamPage(0, page);
    std::fill(std::begin(thdArrayEE), std::end(thdArrayEE), kOld);
    sensor->clearReceived();
    SimulateCtrlEvent(pHandle, PANEL_DropDCom, EVENT_COMMIT);
    const auto frames = sensor->receivedFrames();
    EXPECT_EQ(CountOrders(frames, 2), 2);
    EXPECT_EQ(CountOrders(frames, 9), on ? 4 : 0);
    if (on) EXPECT_EQ(std::vector<uint16_t>(std::begin(thdArrayEE), std::end(thdArrayEE)), sensorCurve());
    else EXPECT_EQ(thdArrayEE[0], kOld);
  }
}

}  // namespace
