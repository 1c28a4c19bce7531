#include "link/data_block.h"

#include <algorithm>
#include <cstring>

#include "app/globals.h"
#include "link/exchange.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"

namespace {

constexpr int kBlockWords = 64;
constexpr int kBlockBytes = 2 * kBlockWords;  // the sensor answers with 128 plain bytes
constexpr int kRequestBytes = 2 * PNUM + 6;

const char* waitingText(int start) {
  switch (start) {
    case 0: return "Waiting for Data[64] Block 0 ...";
    case 64: return "Waiting for Data[64] Block 1 ...";
    case 128: return "Waiting for Data[64] Block 2 ...";
    case 192: return "Waiting for Data[64] Block 3 ...";
    default: return "Waiting for Data[64] Block x ...";
  }
}

void putWord(int at, int value) {
  szWriteBuf[at] = static_cast<uint8_t>((value >> 8) & 0xFF);
  szWriteBuf[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

int ReadData64(int start, int source) {
  // A block must land inside the 256-word arrays: a start that would run past either end is
  // refused before anything goes on the line, instead of writing beyond adcbuf/thdArrayEE.
  if (start < 0 || start + kBlockWords - 1 > kCurvePoints - 1) return 0;

  int result = 0;
  parameter[1] = 9;
  FlushOutQ(com);
  FlushInQ(com);

  // The request is an ordinary 36-byte frame whose sub-argument carries the start index and
  // whose first payload word names the source.
  std::memset(szWriteBuf, 0, kRequestBytes);
  putWord(0, parameter[0]);
  putWord(2, parameter[1]);
  putWord(4, start);
  putWord(6, source);
  WriteTxBuf();
  ShowText(waitingText(start));

  // The frame handler is off, so the block stays in the input queue until it is complete;
  // only an exact block is stored.
  ReadRawReply(kBlockBytes, "Timeout-RS-232 while reading 64 data-words!");
  if (nBytesR == kBlockBytes) {
    SetStatus("Data[64] block received!");
    uint16_t* dest = source == 0 ? adcbuf : thdArrayEE;
    for (int j = 0; j < kBlockWords; ++j)
      dest[start + j] = static_cast<uint16_t>(256 * szReadBuf[2 * j] + szReadBuf[2 * j + 1]);
    result = 1;
  }
  ShowStatus();
  return result;
}
