/*
 * Drives the tool's event loop in tests and finds out what it wrote to the virtual sensor.
 * PumpUntil handles events until a condition or a deadline. The marker functions write a numbered
 * line check straight to the tool's port, then pump until the sensor logs it, which bounds every
 * frame written before. ToolFixture starts the sensor, lets a derived fixture prepare it, then
 * starts the tool on its pseudo-terminal; TearDown puts the shared link scales and interface back.
 */
#include "tests/support/tool_fixture.h"

#include <QTimer>

#include "state/controls.h"
#include "core/page_map.h"
#include "state/globals.h"
#include "app/startup.h"
#include "app/status_line.h"
#include "core/frame_codec.h"
#include "link/exchange.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/ui_test_hooks.h"

std::vector<uint16_t> Page(int page) {
  std::vector<uint16_t> words(pages::kPageWords);
  // The words come from the global parameter block as it stands at the call.
  pages::PageToPayload(parameter, page, words.data());
  return words;
}

std::vector<uint16_t> Words(const uint16_t* w) { return std::vector<uint16_t>(w, w + pages::kPageWords); }

std::string LayoutPath() { return std::string(ORVEX_SOURCE_DIR) + "/app/ORVEXDizuzO300.uir"; }

bool PumpUntil(const std::function<bool()>& done, double seconds) {
  const double start = Timer();
  // The condition is checked before the deadline, so one already true returns true at once, even
  // with zero seconds.
  while (!done()) {
    if (Timer() - start > seconds) return false;
    ProcessSystemEvents();
  }
  return true;
}

void PumpFor(double seconds) {
  // A condition that never holds makes PumpUntil run the whole time.
  PumpUntil([] { return false; }, seconds);
}

namespace {

constexpr uint16_t kMarkerOrder = 5;  // a line check: the sensor knows it and changes nothing
constexpr uint16_t kMarkerTag = 0x4D4B;

// Raised by each marker, so a marker left in the log by an earlier call is never taken for the
// newest one; it wraps after 65535.
uint16_t g_markerSerial = 0;  // of the newest marker

bool isMarker(const sim::ReceivedFrame& f) {
  return f.order == kMarkerOrder && f.payload[0] == kMarkerTag;
}
bool isNewestMarker(const sim::ReceivedFrame& f) {
  return isMarker(f) && f.payload[1] == g_markerSerial;
}

}  // namespace

bool MarkerLogged(sim::VirtualSensor& sensor, bool silent, double seconds) {
  uint16_t payload[frame::kPayloadWords] = {kMarkerTag, ++g_markerSerial};
  uint8_t bytes[frame::kFrameBytes];
  frame::EncodeRequest(bytes, kMarkerOrder, 0, payload);
  // Silence is set before the write so the sensor logs the marker without replying, and it is
  // reset whether or not the marker was logged.
  if (silent) sensor.setFault(sim::Fault::Silent);
  const bool written =
      ComWrt(com, reinterpret_cast<const char*>(bytes), frame::kFrameBytes) == frame::kFrameBytes;
  const bool logged = written && PumpUntil(
      [&] {
        for (const sim::ReceivedFrame& f : sensor.receivedFrames())
          if (isNewestMarker(f)) return true;
        return false;
      },
      seconds);
  if (silent) sensor.setFault(sim::Fault::None);
  return logged;
}

std::vector<sim::ReceivedFrame> FramesSentSoFar(sim::VirtualSensor& sensor) {
  EXPECT_TRUE(MarkerLogged(sensor, true)) << "the sensor did not log the marker";
  std::vector<sim::ReceivedFrame> frames;
  for (const sim::ReceivedFrame& f : sensor.receivedFrames()) {
    // Frames after the newest marker are left out, and older markers are skipped so only the
    // tool's own frames remain.
    if (isNewestMarker(f)) break;
    if (!isMarker(f)) frames.push_back(f);
  }
  return frames;
}

std::string StatusLine() {
  char text[256] = "";
  GetCtrlVal(pHandle, PANEL_TXTStatus, text, sizeof text);
  return text;
}

std::string NewestStatusText() {
  const status::History& h = MessageHistory();
  // Walks from the newest entry back, skipping hints; an empty history or one with only hints
  // gives "".
  for (size_t i = h.size(); i-- > 0;)
    if (!h.at(i).hint) return h.at(i).text;
  return "";
}

StatusTexts::StatusTexts(std::function<void(const std::string&)> seen) {
  WatchCtrlTexts([seen](int panel, int control, const std::string& text) {
    // Only texts of the main panel's status control reach `seen`; the destructor unhooks the
    // watcher by passing nullptr.
    if (panel == pHandle && control == PANEL_TXTStatus) seen(text);
  });
}

StatusTexts::~StatusTexts() { WatchCtrlTexts(nullptr); }

void Click(int panel, int control) {
  SimulateCtrlEvent(panel, control, EVENT_LEFT_CLICK);
  SimulateCtrlEvent(panel, control, EVENT_COMMIT);
}

void ToolFixture::SetUp() {
  sensor = std::make_unique<sim::VirtualSensor>(sensorOptions());
  ASSERT_TRUE(sensor->start());
  // The sensor is prepared before the tool starts, so the start-up conversation already meets the
  // prepared pages and faults.
  prepareSensor();
  // The pauses between the requests of a conversation are the tool's to keep, not what a test
  // checks: a tenth of them still lets events through between the steps.
  SetLinkPauseScale(0.1);
  StartOptions options;
  options.ports = {sensor->slavePath()};
  options.layoutFile = layoutFile();
  startResult = StartTool(options);
  ASSERT_EQ(startResult, 0);
}

void ToolFixture::TearDown() {
  // EndTool runs only when StartTool succeeded; the scales are reset in any case, since they
  // outlive a test.
  if (startResult == 0) EndTool();
  SetLinkTimeoutScale(1.0);  // a test that shortened the timeouts leaves the next one the real ones
  SetLinkPauseScale(1.0);
  ResetUserInterface();
  if (sensor) sensor->stop();
}

// A 1 ms timer that looks for the first frame in the sensor's log.
class OnFirstFrame::Poll : public QTimer {};

OnFirstFrame::OnFirstFrame(sim::VirtualSensor& sensor, std::function<void()> act)
    : m_poll(new Poll) {
  m_poll->setInterval(1);
  // `sensor` is held by reference, so it must outlive this object; the timer is stopped before
  // `act`, so `act` runs once.
  QObject::connect(m_poll, &QTimer::timeout, [this, &sensor, act] {
    if (sensor.receivedFrames().empty()) return;
    m_poll->stop();
    act();
  });
  m_poll->start();
}

// Deleting the timer stops it, so `act` never runs after this object is gone.
OnFirstFrame::~OnFirstFrame() { delete m_poll; }
