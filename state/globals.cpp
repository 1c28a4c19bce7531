/*
 * Defines the shared state declared in globals.h with its start values. It also provides accessors
 * for the calibration slope and offset, and a counted stop request. Each of the two 32-bit
 * calibration values is split across two 16-bit parameter words, low half first. Get/SetSlope and
 * Get/SetOffset join and split these words. RequestStop sets stop_flag and also bumps a private
 * counter, which StopRequests reads.
 */
#include "state/globals.h"

#include <cstring>

int pHandle = 0;
int pPara1 = 0, pPara2 = 0, pCalib = 0;
char proj_dir[kPathLen + 1] = "";
char file_name[kPathLen + 1] = "";
int com = 1;

uint16_t parameter[34] = {};
uint16_t pp[PNUM + 1] = {};
uint8_t szWriteBuf[kBufBytes] = {};
uint8_t szReadBuf[kBufBytes] = {};
char szStatus[kTextLen + 1] = "InitVars";
char szVersion[kTextLen + 1] = "";
char szSoftName[kTextLen + 1] = "ORVEX-Zevor";
char szSoftVersion[kTextLen + 1] = "Version 3.0";

int rx_flag = 0;
int graph_flag = 0;
// Starts at 1, meaning idle, until a polling loop clears it.
int stop_flag = 1;
int nBytesW = 0;
int nBytesR = 0;
int target = RAM;
int calib_flag = 0;
int trk_flag = 0;
int act_flag = 0;
int src_flag = 0;
int loop_depth = 0;
unsigned loop_runs = 0;

// pixB 1 and pixE 1024 cover the whole default line until identification replaces them.
uint16_t pixB = 1, pixE = 1024;
uint16_t ccdtype = 0, ccdmaxpixel = 1024, ccdresolution = 0, pcbtype = 0;
uint16_t ccdvirtpixel = 1024, ccdsubpixel = 1024, ccdpixE = 0, softversion = 0;
uint16_t YAXISMAX = 1024;

double xArray[kCurvePoints] = {};
uint16_t thdArray[kCurvePoints] = {};
uint16_t thdPercent = 0;
uint16_t thdArray0[kCurvePoints] = {};
uint16_t thdArrayEE[kCurvePoints] = {};
uint16_t adcbuf[kCurvePoints] = {};
uint16_t adbuf100[kCurvePoints] = {};

uint16_t Ledge = 0, Redge = 0, Mvalue = 0, edcnt = 0, mvstart = 0, mvend = 0, dynpow = 0,
         anaMax = 0, anaMin = 0, in0 = 0, videoMax = 0;
int32_t umValue = 0;

int16_t flagstep1 = 0, flagstep2 = 0, oldMode = 0;

// Example: parameter[30] = 0x5678 and parameter[31] = 0x1234 give 0x12345678.
uint32_t GetSlope() { return parameter[30] | (static_cast<uint32_t>(parameter[31]) << 16); }
void SetSlope(uint32_t value) {
  parameter[30] = static_cast<uint16_t>(value & 0xFFFF);
  parameter[31] = static_cast<uint16_t>(value >> 16);
}
uint32_t GetOffset() { return parameter[32] | (static_cast<uint32_t>(parameter[33]) << 16); }
void SetOffset(uint32_t value) {
  parameter[32] = static_cast<uint16_t>(value & 0xFFFF);
  parameter[33] = static_cast<uint16_t>(value >> 16);
}

void SetStatus(const char* text) {
  // strncpy copies at most 72 characters and leaves a longer text unterminated, so the next line
  // always writes the terminator at index 72. A shorter text is zero-padded.
  std::strncpy(szStatus, text, kTextLen);
  szStatus[kTextLen] = 0;
}

namespace {
unsigned g_stopRequests = 0;
}  // namespace

void RequestStop() {
  // The counter is unsigned, so it wraps to 0 after its maximum instead of overflowing.
  ++g_stopRequests;
  stop_flag = 1;
}

unsigned StopRequests() { return g_stopRequests; }
