#include "link/data_block.h"


#include "app/globals.h"
#include "link/exchange.h"
#include "link/frame_codec.h"
#include "platform/serial.h"
#include "platform/timing.h"
#include "platform/ui.h"

namespace {

constexpr int kBlockWords = 64;
constexpr int kBlockBytes = 2 * kBlockWords;  // the sensor answers with 128 plain bytes

const char* waitingText(int start) {
  switch (start) {
    case 0: return "Waiting for Data[64] Block 0 ...";
    case 64: return "Waiting for Data[64] Block 1 ...";
    case 128: return "Waiting for Data[64] Block 2 ...";
    case 192: return "Waiting for Data[64] Block 3 ...";
    default: return "Waiting for Data[64] Block x ...";
  }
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
  // whose first payload word names the source; the rest of the payload is zero.
  uint16_t payload[PNUM] = {static_cast<uint16_t>(source)};
  FillTxBuf(parameter[1], static_cast<uint16_t>(start), payload);
  WriteTxBuf();
  ShowText(waitingText(start));

  // The frame handler is off, so the block stays in the input queue until it is complete;
  // only an exact block is stored.
  ReadRawReply(kBlockBytes, "Timeout-RS-232 while reading 64 data-words!");
  if (nBytesR == kBlockBytes) {
    SetStatus("Data[64] block received!");
    uint16_t* dest = source == 0 ? adcbuf : thdArrayEE;
    for (int j = 0; j < kBlockWords; ++j)
      dest[start + j] = frame::WordAt(szReadBuf, 2 * j);
    result = 1;
  }
  ShowStatus();
  return result;
}

void ReadCurveBlocks(int source) {
  // The blocks come back as 128 plain bytes, not frames: the frame handler stays off while
  // they are read, so they wait in the input queue for the block reader.
  RemoveFrameHandler();
  FlushInQ(com);
  FlushOutQ(com);
  for (int start = 0; start < kCurvePoints; start += kBlockWords)
    if (ReadData64(start, source) <= 0) break;
  InstallFrameHandler();
}
