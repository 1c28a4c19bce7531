/*
 * Lays the sensor's state out as Modbus tables: HoldingWord maps holding addresses to page and
 * word, ValuesOf copies the newest reply into LiveValues, and InputRegisters and DiscreteInputs
 * fill the tables from it, gating every in-tolerance output on Fresh. KeptByRangeChecks runs
 * proposed page words through scaling's display checks to learn whether any marked word would be
 * replaced.
 */
#include "core/register_map.h"

#include <cmath>
#include <cstdlib>

#include "core/page_map.h"
#include "core/scaling.h"

namespace regmap {

// Address 107 gives page 1, word 7; 15 or 99 give false and leave the outputs untouched.
bool HoldingWord(int address, int* page, int* word) {
  if (address >= 0 && address < kPageWords) {
    *page = 0;
    *word = address;
    return true;
  }
  if (address >= kSecondPageBase && address < kSecondPageBase + kPageWords) {
    *page = 1;
    *word = address - kSecondPageBase;
    return true;
  }
  return false;
}

bool InTolerance(const LiveValues& v) { return live::InTolerance(v.measured, v.setPoint, v.tolerance); }

LiveValues ValuesOf(const LiveSample* newest, double now) {
  LiveValues v;
  // No sample keeps sequence 0 and age -1, so Fresh is false and the age register reads 65535.
  if (!newest) return v;
  const pages::RawValues& r = newest->values;
  v.measured = r.mvalue;
  v.leftEdge = r.ledge;
  v.rightEdge = r.redge;
  v.edges = r.edcnt;
  v.micrometres = r.micrometres;
  v.setPoint = r.setPoint;
  v.tolerance = r.tolerance;
  v.laserPower = r.dynpow;
  v.analogMax = r.anaMax;
  v.analogMin = r.anaMin;
  v.sequence = static_cast<uint32_t>(newest->sequence);
  v.ageSeconds = now - newest->time;
  return v;
}

bool Fresh(const LiveValues& v, double staleAfter) {
  // A zero sequence or a negative age both mean no reply yet.
  return v.connected && v.sequence > 0 && v.ageSeconds >= 0 && v.ageSeconds <= staleAfter;
}

void InputRegisters(const LiveValues& v, double staleAfter, uint16_t out[kInputRegisters]) {
  // A negative value keeps its two's-complement bits across both words: -2 gives 0xFFFF high and
  // 0xFFFE low.
  const uint32_t um = static_cast<uint32_t>(v.micrometres);
  out[kMeasured] = v.measured;
  out[kLeftEdge] = v.leftEdge;
  out[kRightEdge] = v.rightEdge;
  out[kEdgeCount] = v.edges;
  out[kMicrometresHigh] = static_cast<uint16_t>(um >> 16);
  out[kMicrometresLow] = static_cast<uint16_t>(um & 0xFFFF);
  out[kSetPoint] = v.setPoint;
  out[kTolerance] = v.tolerance;
  // A PLC interlock on this word must never pass parts on a value that is no longer current.
  out[kInTolerance] = Fresh(v, staleAfter) && InTolerance(v) ? 1 : 0;
  out[kLaserPower] = v.laserPower;
  out[kAnalogMax] = v.analogMax;
  out[kAnalogMin] = v.analogMin;
  out[kSequenceHigh] = static_cast<uint16_t>(v.sequence >> 16);
  out[kSequenceLow] = static_cast<uint16_t>(v.sequence & 0xFFFF);
  const double ms = v.ageSeconds * 1000.0;
  // 1.2345 s gives 1234 ms; 70 s gives 70000, at or above 65535, and so 65535, as does a negative
  // age.
  out[kAgeMs] = v.ageSeconds < 0 || ms >= kAgeUnknown ? kAgeUnknown
                                                      : static_cast<uint16_t>(std::floor(ms));
}

void DiscreteInputs(const LiveValues& v, double staleAfter, bool out[kDiscreteInputs]) {
  const bool fresh = Fresh(v, staleAfter);
  out[kConnected] = v.connected;
  out[kInToleranceBit] = fresh && InTolerance(v);
  out[kLoopRunning] = v.polling;
  out[kValueFresh] = fresh;
  // A verdict on minutes already past: it holds while the line is quiet, until the next minute.
  out[kOutOfControl] = v.outOfControl;
}

bool KeptByRangeChecks(const uint16_t pages[2][kPageWords], const uint16_t changed[2],
                       uint16_t ccdsubpixel, uint16_t ccdvirtpixel) {
  uint16_t block[pages::kBlockWords] = {};
  // Both pages go into one block so the display checks see word numbers as they stand in the
  // block; the copy left unchecked shows what the checks replaced.
  for (int page = 0; page < 2; ++page) pages::PayloadToPage(pages[page], page, block);
  uint16_t checked[pages::kBlockWords];
  for (int i = 0; i < pages::kBlockWords; ++i) checked[i] = block[i];
  scaling::ApplyDisplayChecks(checked, ccdsubpixel, ccdvirtpixel);
  for (int page = 0; page < 2; ++page)
    for (int k = 0; k < kPageWords; ++k) {
      if (!(changed[page] & (1u << k))) continue;
      // A half of the slope or the offset stands for the whole 32-bit value.
      int first = pages::WordOf(page, k), last = first;
      if (page == 1 && k >= 11) {
        // For words 11-14 this steps back to the low half of its pair: k 12 gives 11, k 14 gives
        // 13, so both halves are compared.
        first = pages::WordOf(1, k - (k - 11) % 2);
        last = first + 1;
      }
      for (int w = first; w <= last; ++w)
        if (checked[w] != block[w]) return false;
    }
  return true;
}

}  // namespace regmap
