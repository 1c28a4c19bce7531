// What the sensor's hardware information and firmware text mean for the tool's picture of
// the CCD line. Pure: no user interface, no port; identification.cpp applies the results.
#pragma once
#include <cstdint>

namespace ident {

// Fields of a hardware-information reply (order code 10), read straight from its bytes.
struct HardwareInfo {
  uint16_t order;
  uint16_t ccdtype, ccdmaxpixel, ccdresolution, pcbtype;
  uint16_t ccdvirtpixel, ccdsubpixel, ccdpixE, softversion;
};
HardwareInfo ParseHardwareReply(const uint8_t bytes[36]);

// Fills the 256 x positions of the video points; returns the virtual pixel range in force
// (a range the tool does not know is taken as 1024, four sub-pixels a point).
uint16_t FillXPositions(uint16_t ccdvirtpixel, double x[256]);

// The on and off texts of the gain switch a CCD type asks for.
enum class GainTexts { Kept, HiLo, AdcDig, AdcCnv };
const char* GainOnText(GainTexts texts);   // null for Kept
const char* GainOffText(GainTexts texts);  // null for Kept

// What one row of the CCD-type table sets. A `has` flag false means the row keeps the value.
struct CcdTypeRow {
  GainTexts gain = GainTexts::Kept;
  bool hasPixB = false;
  uint16_t pixB = 0;
  bool hasPixE = false;
  uint16_t pixE = 0;  // before the analog-board factor
  uint16_t yAxisMax = 1024;
  int micron = -1;          // -1 kept, 0 hidden (and the parameter[14] control dimmed), 1 shown
  bool stripToMaxPixel = false;  // strip chart's y axis 0 .. ccdmaxpixel
};
CcdTypeRow LookUpCcdType(const HardwareInfo& hw);

// Boards 100 and 101 drive an analog output; their pixel window end is eight times the
// CCD line's (held at 65535 where that would not fit 16 bits).
bool IsAnalogBoard(uint16_t pcbtype);
uint16_t BoardPixE(uint16_t basePixE, uint16_t pcbtype);

// The 72 bytes of a firmware text as a C text of at most 72 characters (out holds 73).
// Word form (board type 0): 36 words high byte first, one character each; a zero word ends
// the text, and a word above 255 stands for a character this 8-bit text cannot hold, so it
// shows as '?' rather than as a byte that might happen to be a control code or a zero.
void FirmwareTextFromWords(const uint8_t bytes[72], char out[73]);
// Byte form: the bytes up to the first zero byte; all 72 when there is none. In both forms a
// control code shows as '?'.
void FirmwareTextFromBytes(const uint8_t bytes[72], char out[73]);

}  // namespace ident
