// Where the sensor's values stand in the Modbus tables of the service (addresses 0-based), and
// which values a parameter word takes. Pure: no Qt, no port, no shared state.
#pragma once
#include <cstdint>

#include "core/live_sample.h"

namespace regmap {

// Input registers: the live values of the newest raw-values reply.
enum InputRegister {
  kMeasured = 0,
  kLeftEdge = 1,
  kRightEdge = 2,
  kEdgeCount = 3,
  kMicrometresHigh = 4,  // 32 bits, high word first
  kMicrometresLow = 5,
  kSetPoint = 6,
  kTolerance = 7,
  kInTolerance = 8,      // 1 only while the value is fresh and within the tolerance
  kLaserPower = 9,
  kAnalogMax = 10,
  kAnalogMin = 11,
  kSequenceHigh = 12,    // replies taken since the start, high word first
  kSequenceLow = 13,
  kAgeMs = 14,           // age of the newest value in ms; 65535 when older or none
  kInputRegisters = 15,
};
constexpr uint16_t kAgeUnknown = 65535;

// Discrete inputs. "Value fresh" says whether the input registers are current: the sensor is
// connected and its newest value is no older than the stale age.
enum DiscreteInput {
  kConnected = 0,
  kInToleranceBit = 1,
  kLoopRunning = 2,
  kValueFresh = 3,
  kOutOfControl = 4,     // the newest closed minute broke a control-chart rule
  kDiscreteInputs = 5,
};

// Coils: 0 run (1 polls, 0 stops), 1 teach (writing 1 teaches the set point).
enum Coil { kRunCoil = 0, kTeachCoil = 1, kCoils = 2 };

// Holding registers: 0-14 the first RAM page's words 0-14, 100-114 the second page's.
constexpr int kPageWords = 15;
constexpr int kSecondPageBase = 100;
// The page (0 or 1) and word (0-14) of holding register `address`; false for an address on
// no page.
bool HoldingWord(int address, int* page, int* word);

// What the service knows of the sensor's live values.
struct LiveValues {
  uint16_t measured = 0, leftEdge = 0, rightEdge = 0, edges = 0;
  int32_t micrometres = 0;
  uint16_t setPoint = 0, tolerance = 0, laserPower = 0, analogMax = 0, analogMin = 0;
  uint32_t sequence = 0;  // 0: no reply yet
  double ageSeconds = -1; // negative: no reply yet
  bool connected = false; // the port is open and the sensor was identified
  bool polling = false;   // the run loop is polling
  bool outOfControl = false;  // the newest closed minute broke a control-chart rule
};
// |measured - set point| <= tolerance.
bool InTolerance(const LiveValues& v);
// The live values of the newest sample at the tool's clock `now` (no reply yet: null). Not
// connected, not polling: the caller knows the line's state.
LiveValues ValuesOf(const LiveSample* newest, double now);
// Whether `v` is current: connected, with a value no older than `staleAfter` seconds.
bool Fresh(const LiveValues& v, double staleAfter);
// The 15 input registers for `v`. "In tolerance" is 0 unless the value is fresh; the other
// registers keep the last value received, the age keeps counting.
void InputRegisters(const LiveValues& v, double staleAfter, uint16_t out[kInputRegisters]);
// The discrete inputs for `v`; `out[k]` for input k.
void DiscreteInputs(const LiveValues& v, double staleAfter, bool out[kDiscreteInputs]);

// Whether the window's panel refresh keeps every word of `pages` that `changed` marks (bit k of
// changed[page] for word k): a value the refresh would replace is out of range. The slope
// (second page words 11-12) and the offset (13-14) are checked as 32-bit values. The edge
// limits are checked against `ccdsubpixel`, the tolerance against `ccdvirtpixel`.
bool KeptByRangeChecks(const uint16_t pages[2][kPageWords], const uint16_t changed[2],
                       uint16_t ccdsubpixel, uint16_t ccdvirtpixel);

}  // namespace regmap
