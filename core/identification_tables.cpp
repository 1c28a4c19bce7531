/*
 * Turns the sensor's identification replies into values the tool applies. ParseHardwareReply reads
 * words at fixed byte offsets. LookUpCcdType maps CCD type, resolution and firmware version to one
 * row of settings, and BoardPixE scales the window end for boards 100 and 101. FillXPositions lays
 * out the 256 x positions, and the two firmware text readers turn 72 bytes into a terminated text
 * with control codes shown as '?'.
 */
#include "core/identification_tables.h"

#include "core/frame_codec.h"

namespace ident {

HardwareInfo ParseHardwareReply(const uint8_t bytes[36]) {
  using frame::WordAt;
  HardwareInfo hw;
  // Byte offsets 0 and 16 are not read.
  hw.order = WordAt(bytes, 2);
  hw.ccdtype = WordAt(bytes, 4);
  hw.ccdmaxpixel = WordAt(bytes, 6);
  hw.ccdresolution = WordAt(bytes, 8);
  hw.pcbtype = WordAt(bytes, 10);
  hw.ccdvirtpixel = WordAt(bytes, 12);
  hw.ccdsubpixel = WordAt(bytes, 14);
  hw.ccdpixE = WordAt(bytes, 18);
  hw.softversion = WordAt(bytes, 20);
  return hw;
}

uint16_t FillXPositions(uint16_t ccdvirtpixel, double x[256]) {
  int step = 0;
  switch (ccdvirtpixel) {
    case 512: step = 2; break;
    case 768: step = 3; break;
    case 1024: step = 4; break;
    case 1280: step = 5; break;
    case 1536: step = 6; break;
    case 2048: step = 8; break;
    default:
      step = 4;
      ccdvirtpixel = 1024;
      break;
  }
  // In each known case step is ccdvirtpixel / 256, so 1024 gives 0, 4, ..., 1020.
  for (int i = 0; i < 256; ++i) x[i] = static_cast<double>(step * i);
  return ccdvirtpixel;
}

const char* GainOnText(GainTexts texts) {
  switch (texts) {
    case GainTexts::HiLo: return "HI-CCD-GAIN";
    case GainTexts::AdcDig: return "ADC-CONVERSION";
    case GainTexts::AdcCnv: return "ADC-CNV";
    default: return nullptr;
  }
}

const char* GainOffText(GainTexts texts) {
  switch (texts) {
    case GainTexts::HiLo: return "LO-CCD-GAIN";
    case GainTexts::AdcDig:
    case GainTexts::AdcCnv: return "DIG-COMPARATION";
    default: return nullptr;
  }
}

CcdTypeRow LookUpCcdType(const HardwareInfo& hw) {
  // Firmware 220 and later send the video line at a quarter of the old scale.
  const uint16_t fw220 = hw.softversion >= 220 ? 256 : 1024;
  CcdTypeRow r;
  auto window = [&r](uint16_t b, uint16_t e) {
    r.hasPixB = r.hasPixE = true;
    r.pixB = b;
    r.pixE = e;
  };
  switch (hw.ccdtype) {
    case 1:
      r.gain = GainTexts::HiLo;
      window(1, 1024);
      r.yAxisMax = fw220;
      // Only type 1 sets micron; the other types leave -1 (kept).
      r.micron = hw.softversion == 1001 ? 0 : 1;
      break;
    // Type 2 with any other resolution returns the defaults: gain kept, no window and y axis 1024.
    case 2:
      if (hw.ccdresolution == 750) {
        r.gain = GainTexts::HiLo;
      } else if (hw.ccdresolution == 350 || hw.ccdresolution == 250) {
        r.gain = GainTexts::HiLo;
        window(1, 1024);
        r.yAxisMax = fw220;
      }
      break;
    case 3:
      r.gain = GainTexts::HiLo;
      window(1, 1024);
      r.stripToMaxPixel = true;
      break;
    case 4:
      window(1, 512);
      r.stripToMaxPixel = true;
      break;
    case 101:
      r.gain = GainTexts::AdcDig;
      window(1, 256);
      break;
    case 102:
      // Only version exactly 220 switches the gain texts; any other version keeps them.
      if (hw.softversion == 220) r.gain = GainTexts::AdcCnv;
      window(1, 768);
      r.yAxisMax = fw220;
      break;
    case 103:
      r.gain = GainTexts::AdcDig;
      // Type 103 takes its window end from the reply itself.
      window(1, hw.ccdpixE);
      r.yAxisMax = fw220;
      break;
    case 104:
      r.gain = GainTexts::AdcDig;
      window(1, 1536);
      r.yAxisMax = fw220;
      break;
    default:
      r.gain = GainTexts::AdcDig;
      window(1, 1024);
      break;
  }
  return r;
}

bool IsAnalogBoard(uint16_t pcbtype) { return pcbtype == 100 || pcbtype == 101; }

uint16_t BoardPixE(uint16_t basePixE, uint16_t pcbtype) {
  // A last pixel above 8191 would wrap past zero: the window ends at the largest position.
  if (!IsAnalogBoard(pcbtype)) return basePixE;
  // 0xFFFF / 8 is 8191: 8191 becomes 65528, and 8192 or more gives 65535.
  return basePixE > 0xFFFF / 8 ? uint16_t{0xFFFF} : static_cast<uint16_t>(basePixE * 8);
}

namespace {
// A control code (C0, DEL, C1) would garble the status line: it shows as '?'.
char printable(unsigned code) {
  // Codes 0xA0 to 0xFF pass as single bytes of that value.
  return code < 0x20 || (code >= 0x7F && code < 0xA0) || code > 0xFF ? '?' : static_cast<char>(code);
}
}  // namespace

void FirmwareTextFromWords(const uint8_t bytes[72], char out[73]) {
  int n = 0;
  for (int k = 0; k < 36; ++k) {
    const uint16_t word = frame::WordAt(bytes, 2 * k);
    // At most 36 characters are written, so the terminator lands at out[36] or earlier.
    if (word == 0) break;
    out[n++] = printable(word);
  }
  out[n] = 0;
}

void FirmwareTextFromBytes(const uint8_t bytes[72], char out[73]) {
  int n = 0;
  // n stops at 72, so out[72] gets the terminator when no zero byte comes.
  while (n < 72 && bytes[n] != 0) {
    out[n] = printable(bytes[n]);
    ++n;
  }
  out[n] = 0;
}

}  // namespace ident
