// Picture of the main window in video mode against the virtual sensor, for the
// documentation. Not a check: run it by hand under a virtual screen, e.g.
//   xvfb-run -a -s "-screen 0 1100x760x24" env QT_QPA_PLATFORM=xcb
//     <build>/tests/screens_video_test --gtest_also_run_disabled_tests  (one command line)
// It writes docs/video-mode.png in the source tree.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "state/controls.h"
#include "state/globals.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"
#include "tests/support/tool_fixture.h"

namespace {

using Screens = ToolFixture;

TEST_F(Screens, DISABLED_VideoMode) {
  // The Para2 page holds the threshold slide and the threshold source next to the graph.
  SetCtrlVal(pHandle, PANEL_TOGGBTN_Para2, 1);
  SimulateCtrlEvent(pHandle, PANEL_TOGGBTN_Para2, EVENT_COMMIT);
  // This sensor reports its video in 8 bits (y axis to 256) while the slide scales to the
  // 1024 full scale, so a low slide value puts the line inside the picture.
  SetCtrlVal(pPara2, PARA2_SLIDEVideoThreshold, static_cast<unsigned short>(12));
  SimulateCtrlEvent(pPara2, PARA2_SLIDEVideoThreshold, EVENT_VAL_CHANGED);
  // A few cycles of the video loop, then Stop: the video graph stays on show.
  QTimer::singleShot(1500, [] { Click(pHandle, PANEL_BTNStop); });
  SimulateCtrlEvent(pHandle, PANEL_BTNVideo, EVENT_COMMIT);
  PumpFor(0.3);
  const QPixmap shot = PanelWidget(pHandle)->grab();
  ASSERT_TRUE(shot.save(ORVEX_SOURCE_DIR "/docs/video-mode.png"));
}

}  // namespace
