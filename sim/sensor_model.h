// The virtual sensor's firmware: RAM and EEPROM pages, the measurement, the video line, the
// tracking procedures, calibration mode and the stored threshold curve, and the answer to
// every order code. No threads and no line: the caller passes the sensor time in seconds
// and guards the model with its own lock.
//
// Where the line leaves the sensor free, this one does the following:
// - order 3 writes the EEPROM image only; RAM keeps its own copy until order 1 writes it;
// - micrometres = Mvalue x slope / M + (offset - 30000), truncated toward zero, with the
//   32-bit slope and offset of the second page and M = 512 for CCD 104, 1024 otherwise;
// - in calibration mode the measured value is the distance between the edges;
// - a single edge inside the edge window is reported as Ledge, with Redge 0;
// - replies to orders 11 and 13 carry the request's payload back, order 12 replies with
//   the slope and offset in use, page writes with the page as now held.
#pragma once
#include <cstdint>

#include "core/frame_codec.h"
#include "sim/sensor_physics.h"
#include "sim/virtual_sensor.h"

namespace sim {

constexpr int kMaxReplyBytes = 160;  // a 128-byte block plus room for fault bytes

struct Reply {
  uint8_t bytes[kMaxReplyBytes];
  int length = 0;
  bool isFrame = false;  // a 36-byte frame (not firmware text or a data block)
};

class SensorModel {
 public:
  SensorModel(const Identity& identity, double procedureSeconds);

  // Answers one request at sensor time `now`. False for an order code the sensor does not
  // know: such bytes are not a request, the line resynchronises past them.
  bool handle(const frame::Request& request, double now, Reply& reply);

  void setIdentity(const Identity& identity) { m_identity = identity; }
  const Identity& identity() const { return m_identity; }
  void setProcedureSeconds(double seconds) { m_procedureSeconds = seconds; }

  uint16_t (&ram(int page))[frame::kPayloadWords] { return m_ram[page ? 1 : 0]; }
  uint16_t (&eeprom(int page))[frame::kPayloadWords] { return m_eeprom[page ? 1 : 0]; }

  void setObjectFrozen(bool frozen, double now);
  void forceTracking(int trkFlag, double now);
  void thresholdCurve(uint16_t out[kVideoPoints]) const;  // as served for source 1
  bool inCalibrationMode() const { return m_calibrating; }

  // The 16 words of a raw-values reply at time `now` (also updates the held extremes).
  void rawValues(double now, uint16_t words[16]);

 private:
  struct Measurement {
    uint16_t ledge, redge, edcnt, mvstart, mvend;
    uint16_t mvalue;
    int32_t micrometres;
  };

  void advance(double now);
  double objectTime(double now) const;
  Measurement measure(double now);
  void captureLine(double now, uint16_t out[kVideoPoints]);
  void serveBlock(int start, int source, double now, Reply& reply);
  void firmwareText(Reply& reply) const;
  void hardwareInfo(Reply& reply) const;
  bool eightBitVideo() const;
  uint16_t scaled(uint16_t v10) const { return eightBitVideo() ? v10 / 4 : v10; }
  double laserPower(double now) const;
  double slopeScale() const { return m_identity.ccdtype == 104 ? 512.0 : 1024.0; }
  void resetHeld();
  void storeThreshold();

  Identity m_identity;
  double m_procedureSeconds;
  uint16_t m_ram[2][frame::kPayloadWords];
  uint16_t m_eeprom[2][frame::kPayloadWords];

  // Object motion: the object's clock stands still while frozen.
  bool m_frozen = false;
  double m_frozenAt = 0.0;
  double m_pausedSeconds = 0.0;
  uint32_t m_cycle = 0;  // advances the noise pattern, not while frozen

  // Tracking procedure reported in trk_flag: 0 none, 1 auto-power, 2 threshold tracking.
  int m_trk = 0;
  bool m_trkForced = false;  // held until changed, no end of its own
  double m_trkStart = 0.0;
  double m_powerFrom = kNominalPower;

  bool m_calibrating = false;
  uint16_t m_anaMax = 0;
  uint16_t m_anaMin = 0;
  uint16_t m_capture[kVideoPoints] = {};  // the line captured for the current block series
  bool m_haveCapture = false;
  uint16_t m_storedCurve[kVideoPoints];   // 10-bit, the sensor's non-volatile threshold curve
};

}  // namespace sim
