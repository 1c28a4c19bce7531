#include "sim/sensor_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {

using frame::kPayloadWords;
using frame::PutWord;

namespace {

constexpr double kRippleStart = 150.0;  // disturbance of the line when threshold tracking starts

uint16_t clampWord(double v) {
  return static_cast<uint16_t>(std::clamp(std::lround(v), 0L, 65535L));
}

// The pages a sensor leaves the factory with, fitted to its line.
void factoryPages(const Identity& id, uint16_t page[2][kPayloadWords]) {
  const uint16_t sub = id.ccdsubpixel ? id.ccdsubpixel : 1024;
  const uint16_t virt = id.ccdvirtpixel ? id.ccdvirtpixel : 1024;
  const uint16_t first[kPayloadWords] = {
      500,                         // laser power
      50,                          // video threshold, percent
      1,                           // on/off setting
      3,                           // measuring mode: centre between the edges
      1,                           // edge window, left limit
      sub,                         // edge window, right limit
      static_cast<uint16_t>(virt / 2),  // set point
      100,                         // tolerance
      512, 0, 0, 0,                // sensor settings, analog-output mode 0
      1,                           // CCD gain / ADC conversion
      1,                           // four-way selection
      0};                          // threshold source: slide line
  std::memcpy(page[0], first, sizeof first);
  std::memset(page[1], 0, sizeof page[1]);
  // 30 micrometres per unit of the measured value, offset 0 (biased by 30000).
  page[1][11] = static_cast<uint16_t>(id.ccdtype == 104 ? 30 * 512 : 30 * 1024);
  page[1][13] = 30000;
}

}  // namespace

SensorModel::SensorModel(const Identity& identity, double procedureSeconds)
    : m_identity(identity), m_procedureSeconds(procedureSeconds) {
  factoryPages(m_identity, m_ram);
  std::memcpy(m_eeprom, m_ram, sizeof m_ram);
  for (int i = 0; i < kVideoPoints; ++i)
    m_storedCurve[i] = clampWord(0.5 * bandBrightness(i, kNominalPower));
  resetHeld();
}

bool SensorModel::handle(const frame::Request& rq, double now, Reply& reply) {
  if (rq.order < 1 || rq.order > 13) return false;
  advance(now);
  const int page = rq.sub ? 1 : 0;
  uint16_t payload[kPayloadWords] = {};
  reply.isFrame = true;
  reply.length = frame::kFrameBytes;
  switch (rq.order) {
    case 1:  // write a page to RAM; the sensor answers with the page as it now holds it
      std::memcpy(m_ram[page], rq.payload, sizeof rq.payload);
      std::memcpy(payload, m_ram[page], sizeof payload);
      break;
    case 3:  // write a page to EEPROM only: RAM keeps running on its own copy
      std::memcpy(m_eeprom[page], rq.payload, sizeof rq.payload);
      std::memcpy(payload, m_eeprom[page], sizeof payload);
      break;
    case 2:
      std::memcpy(payload, m_ram[page], sizeof payload);
      break;
    case 4:
      std::memcpy(payload, m_eeprom[page], sizeof payload);
      break;
    case 5:  // line check: the payload comes back as it went
      std::memcpy(payload, rq.payload, sizeof payload);
      break;
    case 6:  // teach: the current measured value becomes the set point
      m_ram[0][6] = measure(now).mvalue;
      std::memcpy(payload, m_ram[0], sizeof payload);
      break;
    case 7:
      firmwareText(reply);
      return true;
    case 8: {
      uint16_t words[16];
      rawValues(now, words);
      frame::EncodeRawReply(reply.bytes, frame::kReplySync, words);
      return true;
    }
    case 9:
      serveBlock(rq.sub, rq.payload[0], now, reply);
      return true;
    case 10:
      hardwareInfo(reply);
      return true;
    case 11:
      resetHeld();
      std::memcpy(payload, rq.payload, sizeof payload);
      break;
    case 12:
      if (rq.sub == 0) m_calibrating = false;
      if (rq.sub == 1) m_calibrating = true;
      if (rq.sub == 2) {  // new slope and offset into RAM, 16-bit values
        m_ram[1][11] = rq.payload[1];
        m_ram[1][12] = 0;
        m_ram[1][13] = rq.payload[2];
        m_ram[1][14] = 0;
      }
      payload[0] = m_ram[1][11];
      payload[1] = m_ram[1][13];
      break;
    case 13:
      if (rq.sub == 0) {
        m_trk = 0;  // an interrupted auto-power leaves the laser power as it was
        m_trkForced = false;
      } else if (rq.sub == 1 || rq.sub == 2) {
        m_powerFrom = m_ram[0][0];
        m_trk = rq.sub;
        m_trkForced = false;
        m_trkStart = now;
      } else if (rq.sub == 3) {
        storeThreshold();
      }
      std::memcpy(payload, rq.payload, sizeof payload);
      break;
    default:
      break;
  }
  frame::EncodeReply(reply.bytes, frame::kReplySync, rq.order, rq.sub, payload);
  return true;
}

void SensorModel::advance(double now) {
  if (m_trk == 0 || m_trkForced || now - m_trkStart < m_procedureSeconds) return;
  if (m_trk == 1) m_ram[0][0] = static_cast<uint16_t>(kGoodPower);
  m_trk = 0;
}

double SensorModel::objectTime(double now) const {
  return (m_frozen ? m_frozenAt : now) - m_pausedSeconds;
}

void SensorModel::setObjectFrozen(bool frozen, double now) {
  if (frozen && !m_frozen) m_frozenAt = now;
  if (!frozen && m_frozen) m_pausedSeconds += now - m_frozenAt;
  m_frozen = frozen;
}

void SensorModel::forceTracking(int trkFlag, double now) {
  m_trk = trkFlag;
  m_trkForced = trkFlag != 0;
  m_trkStart = now;
  m_powerFrom = m_ram[0][0];
}

double SensorModel::laserPower(double now) const {
  if (m_trk != 1) return m_ram[0][0];
  const double p = m_procedureSeconds > 0 ? std::min(1.0, (now - m_trkStart) / m_procedureSeconds) : 1.0;
  return m_powerFrom + (kGoodPower - m_powerFrom) * p;
}

bool SensorModel::eightBitVideo() const {
  // Firmware 220 on, these lines report their video in 8 bits (the tool draws 0..256).
  const uint16_t t = m_identity.ccdtype;
  const bool typeFits = t == 1 || t == 102 || t == 103 || t == 104 ||
                        (t == 2 && (m_identity.ccdresolution == 250 || m_identity.ccdresolution == 350));
  return m_identity.softversion >= 220 && typeFits;
}

SensorModel::Measurement SensorModel::measure(double now) {
  const double sub = m_identity.ccdsubpixel ? m_identity.ccdsubpixel : 1024;
  const double virt = m_identity.ccdvirtpixel ? m_identity.ccdvirtpixel : 1024;
  if (!m_frozen) ++m_cycle;
  const Shadow s = shadowAt(objectTime(now), sub);
  const auto position = [&](double x, uint32_t which) {
    return static_cast<uint16_t>(std::clamp(std::lround(x + 0.4 * noise(m_cycle, which)), 1L,
                                            static_cast<long>(sub)));
  };
  const uint16_t left = position(s.left, 1);
  const uint16_t right = position(s.right, 2);
  // Edges are searched inside the edge window only.
  const uint16_t wl = std::max<uint16_t>(m_ram[0][4], 1);
  const uint16_t wr = m_ram[0][5] ? m_ram[0][5] : static_cast<uint16_t>(sub);
  const bool haveL = wl <= left && left <= wr;
  const bool haveR = wl <= right && right <= wr;

  Measurement m{};
  m.edcnt = static_cast<uint16_t>(haveL + haveR);
  // A single edge is reported as Ledge, which is where the tool's bar graph looks for it.
  m.ledge = haveL ? left : (haveR ? right : 0);
  m.redge = haveL && haveR ? right : 0;
  // The levels at the window's ends tell which side of a single edge is lit.
  const auto level = [&](double x) {
    const bool shaded = s.left <= x && x <= s.right;
    const int i = std::clamp(static_cast<int>(x / sub * kVideoPoints), 0, kVideoPoints - 1);
    return scaled(clampWord(shaded ? 60.0 : std::min(1023.0, bandBrightness(i, laserPower(now)))));
  };
  m.mvstart = level(wl);
  m.mvend = level(wr);

  // Calibration mode reports the distance between the edges, the size the fit relates to.
  const int mode = m_calibrating ? 2 : m_ram[0][3];
  const auto toVirt = [&](double p) { return clampWord(p * virt / sub); };
  switch (mode) {
    case 0: m.mvalue = haveL ? toVirt(left) : 0; break;
    case 1: m.mvalue = haveR ? toVirt(right) : 0; break;
    case 2: m.mvalue = haveL && haveR ? toVirt(right - left) : 0; break;
    default: m.mvalue = haveL && haveR ? toVirt((left + right) / 2) : 0; break;
  }
  const uint32_t slope = m_ram[1][11] | (static_cast<uint32_t>(m_ram[1][12]) << 16);
  const uint32_t offset = m_ram[1][13] | (static_cast<uint32_t>(m_ram[1][14]) << 16);
  const double um = m.mvalue * static_cast<double>(slope) / slopeScale() +
                    (static_cast<double>(offset) - 30000.0);
  m.micrometres = static_cast<int32_t>(std::clamp(std::trunc(um), -2147483648.0, 2147483647.0));

  if (m.mvalue > 0) {  // the analog output holds its extremes while it has a value
    m_anaMax = std::max(m_anaMax, m.mvalue);
    m_anaMin = std::min(m_anaMin, m.mvalue);
  }
  return m;
}

void SensorModel::rawValues(double now, uint16_t w[16]) {
  advance(now);
  const Measurement m = measure(now);
  const uint32_t um = static_cast<uint32_t>(m.micrometres);
  const double power = laserPower(now);
  w[0] = m.ledge;
  w[1] = m.redge;
  w[2] = m.mvalue;
  w[3] = static_cast<uint16_t>(um & 0xFFFF);
  w[4] = static_cast<uint16_t>(um >> 16);
  w[5] = m_ram[0][6];
  w[6] = m_ram[0][7];
  w[7] = m.edcnt;
  w[8] = m.mvstart;
  w[9] = m.mvend;
  w[10] = clampWord(power);
  w[11] = m_anaMax;
  w[12] = m_anaMin;
  w[13] = 0;  // input 0: nothing wired
  w[14] = scaled(clampWord(std::min(1023.0, bandBrightness(kVideoPoints / 2, power))));
  w[15] = static_cast<uint16_t>(m_trk);
}

void SensorModel::resetHeld() {
  // The empty state: maximum at the bottom, minimum at the top of the line.
  m_anaMax = 0;
  m_anaMin = m_identity.ccdsubpixel;
}

void SensorModel::captureLine(double now, uint16_t out[kVideoPoints]) {
  const double sub = m_identity.ccdsubpixel ? m_identity.ccdsubpixel : 1024;
  const double virt = m_identity.ccdvirtpixel ? m_identity.ccdvirtpixel : 1024;
  if (!m_frozen) ++m_cycle;
  const Shadow s = shadowAt(objectTime(now), sub);
  const Shadow v{s.left * virt / sub, s.right * virt / sub};
  double ripple = 0.0;
  if (m_trk == 2) {
    const double p = m_procedureSeconds > 0 ? std::min(1.0, (now - m_trkStart) / m_procedureSeconds) : 1.0;
    ripple = kRippleStart * (1.0 - p);
  }
  videoLine(v, virt, laserPower(now), ripple, m_cycle, out);
  for (int i = 0; i < kVideoPoints; ++i) out[i] = scaled(out[i]);
}

void SensorModel::serveBlock(int start, int source, double now, Reply& reply) {
  // A block series starts at 0: that request captures the line the four blocks come from.
  uint16_t curve[kVideoPoints];
  const uint16_t* values = m_capture;
  if (source == 0) {
    if (start == 0 || !m_haveCapture) {
      captureLine(now, m_capture);
      m_haveCapture = true;
    }
  } else {
    thresholdCurve(curve);
    values = curve;
  }
  for (int j = 0; j < 64; ++j) {
    const int idx = start + j;
    PutWord(reply.bytes, 2 * j, idx < kVideoPoints ? values[idx] : 0);
  }
  reply.length = 128;
  reply.isFrame = false;
}

void SensorModel::storeThreshold() {
  // Half the free band's brightness at the present laser power: the band is meant to be
  // free while the curve is taken, so the shadow does not enter it.
  for (int i = 0; i < kVideoPoints; ++i)
    m_storedCurve[i] = clampWord(std::min(1023.0, 0.5 * bandBrightness(i, m_ram[0][0])));
}

void SensorModel::thresholdCurve(uint16_t out[kVideoPoints]) const {
  for (int i = 0; i < kVideoPoints; ++i) out[i] = scaled(m_storedCurve[i]);
}

void SensorModel::firmwareText(Reply& reply) const {
  const std::string& text = m_identity.firmwareText;
  std::memset(reply.bytes, 0, 72);
  if (m_identity.firmwareAsWords || m_identity.pcbtype == 0) {
    // Board type 0 sends 36 words, one character each.
    for (int k = 0; k < 36 && k < static_cast<int>(text.size()); ++k)
      PutWord(reply.bytes, 2 * k, static_cast<uint8_t>(text[k]));
  } else {
    std::memcpy(reply.bytes, text.data(), std::min<size_t>(72, text.size()));
  }
  reply.length = 72;
  reply.isFrame = false;
}

void SensorModel::hardwareInfo(Reply& reply) const {
  const Identity& id = m_identity;
  std::memset(reply.bytes, 0, frame::kFrameBytes);
  PutWord(reply.bytes, 0, frame::kReplySync);
  PutWord(reply.bytes, 2, 10);
  PutWord(reply.bytes, 4, id.ccdtype);
  PutWord(reply.bytes, 6, id.ccdmaxpixel);
  PutWord(reply.bytes, 8, id.ccdresolution);
  PutWord(reply.bytes, 10, id.pcbtype);
  PutWord(reply.bytes, 12, id.ccdvirtpixel);
  PutWord(reply.bytes, 14, id.ccdsubpixel);
  PutWord(reply.bytes, 16, id.ccdpixB);
  PutWord(reply.bytes, 18, id.ccdpixE);
  PutWord(reply.bytes, 20, id.softversion);
  PutWord(reply.bytes, 24, id.adcmax);
  reply.length = frame::kFrameBytes;
  reply.isFrame = true;
}

}  // namespace sim
