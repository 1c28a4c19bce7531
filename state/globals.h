// The shared state of the tool: every process-wide variable with its type and start value.
// Fixed-size arrays only; nothing is allocated per request. One user-interface thread reads
// and writes all of it, so nothing needs locking.
#pragma once
#include <cstdint>

#include "core/scaling.h"

// Constants.
constexpr int PNUM = 15;                  // payload words in one frame and one parameter page
constexpr int RAM = 1;                    // transfer target: the sensor's RAM
constexpr int EEPROM = 2;                 // transfer target: the sensor's EEPROM
constexpr int DATFILE = 3;                // transfer target: the parameter file
constexpr double TIMEOUT = 1.5;           // seconds to wait for a reply; also the port's timeout
constexpr int eventMask = 0x8006;         // events of the frame receive handler
constexpr int syncChar = 0x55;         // event character `sync`: low byte of a request sync word (POSIX owns sync())
constexpr int SLOPEMULTI = scaling::kSlopeMulti;       // scale of the calibration slope
constexpr int SLOPEMULTI_512 = scaling::kSlopeMulti512;       // slope scale of CCD type 104
constexpr int YOFFSET = scaling::kYOffset;            // bias of the calibration offset
constexpr uint16_t ADCMAX = scaling::kAdcMax;         // full scale of the video signal
constexpr int kTextLen = 72;              // characters of the status and version texts
constexpr int kPathLen = 260;             // characters of a path
constexpr int kCurvePoints = 256;         // points of the video line and the threshold curves
constexpr int kBufBytes = 1024;           // transmit and receive buffers

// Panels and the port.
extern int pHandle;                       // main panel; start-up
extern int pPara1, pPara2, pCalib;        // the three pages; start-up
extern char proj_dir[kPathLen + 1];       // folder of the layout file, the logos and the icon; start-up
extern char file_name[kPathLen + 1];      // path of the last parameter-file dialog; file target
extern int com;                           // serial port number, 1 = first; start-up, port selector

// The parameter block: 0 sync word, 1 order code, 2 sub-argument, 3-17 first page,
// 18-28 and 30-33 second page (30-31 slope, 32-33 offset, low half first), 29 unused.
extern uint16_t parameter[34];            // start-up, page reads, panel read, live decode
extern uint16_t pp[PNUM + 1];             // payload of the next request / last decoded reply
extern uint8_t szWriteBuf[kBufBytes];     // transmit frame; every sender
extern uint8_t szReadBuf[kBufBytes];      // received frame, firmware text or data block
extern char szStatus[kTextLen + 1];       // status text shown in TXTStatus; every operation
extern char szVersion[kTextLen + 1];      // firmware text of the word form; identification
extern char szSoftName[kTextLen + 1];     // "ORVEX-Zevor"; start-up
extern char szSoftVersion[kTextLen + 1];  // "Version 3.0"; start-up

// Flags.
extern int rx_flag;                       // 1 once a reply frame arrived since the last request
extern int graph_flag;                    // 1 when the last reply frame was raw values
extern int stop_flag;                     // 0 while a polling loop runs; 1 idle or stop asked
extern int nBytesW;                       // bytes written by the last frame write
extern int nBytesR;                       // bytes read by the last block read
extern int target;                        // RAM, EEPROM or DATFILE; radio buttons, loops
extern int calib_flag;                    // calibration mode active; calibration
extern int trk_flag;                      // procedure the sensor reports running; live decode
extern int act_flag;                      // procedure started here and not yet seen to end
extern int src_flag;                      // block source: 0 video line, 1 stored threshold
extern int loop_depth;                    // polling loops now on the stack; run and video loops
extern unsigned loop_runs;                // polling loops started so far; run and video loops

// Hardware identity; identification.
extern uint16_t pixB, pixE;               // usable window of the CCD line
extern uint16_t ccdtype, ccdmaxpixel, ccdresolution, pcbtype;
extern uint16_t ccdvirtpixel, ccdsubpixel, ccdpixE, softversion;
extern uint16_t YAXISMAX;                 // upper end of the video graph's y axis

// Curves of 256 points.
extern double xArray[kCurvePoints];       // x positions of the video points
extern uint16_t thdArray[kCurvePoints];   // flat threshold from the threshold slide
extern uint16_t thdPercent;               // slide value (percent) thdArray was filled from; FillThresholdLine
extern uint16_t thdArray0[kCurvePoints];  // all zero: threshold shown during auto-power
extern uint16_t thdArrayEE[kCurvePoints]; // stored threshold curve as last read
extern uint16_t adcbuf[kCurvePoints];     // latest video line
extern uint16_t adbuf100[kCurvePoints];   // video line taken when auto-tracking started

// Live values from each raw-values reply; live decode (anaMin also by the bar graph).
extern uint16_t Ledge, Redge, Mvalue, edcnt, mvstart, mvend, dynpow, anaMax, anaMin, in0,
    videoMax;
extern int32_t umValue;

// Calibration state.
extern int16_t flagstep1, flagstep2, oldMode;

// The slope (words 30-31) and offset (words 32-33) as 32-bit values, low half first.
uint32_t GetSlope();
void SetSlope(uint32_t value);
uint32_t GetOffset();
void SetOffset(uint32_t value);

// Asks a running polling loop to end (stop_flag 1) and counts the request: a loop that sets
// stop_flag to 0 after its first request still sees a stop asked for meanwhile.
void RequestStop();
unsigned StopRequests();

// Puts a text into szStatus, cut to its 72 characters.
void SetStatus(const char* text);
