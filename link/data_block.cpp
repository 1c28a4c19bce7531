#include "link/data_block.h"

#include <algorithm>
#include <cstdio>

#include "state/globals.h"
#include "link/exchange.h"
#include "core/frame_codec.h"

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

// Reads one block into dest[start..start+63]; see ReadData64. -1 for a reply of another length.
int readBlock(int start, int source, uint16_t* dest, bool atCount) {
  // A block must land inside the 256-word arrays: a start that would run past either end is
  // refused before anything goes on the line, instead of writing beyond adcbuf/thdArrayEE.
  if (start < 0 || start + kBlockWords - 1 > kCurvePoints - 1) return 0;

  // The request is an ordinary 36-byte frame whose sub-argument carries the start index and
  // whose first payload word names the source; the rest of the payload is zero.
  const uint16_t payload[PNUM] = {static_cast<uint16_t>(source)};
  Request request{frame::Order::DataBlock, static_cast<uint16_t>(start), payload, kBlockBytes};
  request.waitingText = waitingText(start);
  request.atCount = atCount;

  int result = 0;
  switch (Exchange(request)) {
    case LinkResult::Ok: {
      SetStatus("Data[64] block received!");
      for (int j = 0; j < kBlockWords; ++j) dest[start + j] = frame::WordAt(szReadBuf, 2 * j);
      result = 1;
      break;
    }
    case LinkResult::WrongLength: {
      // Bytes in front of the block would shift every word: nothing of it is taken.
      char text[kTextLen + 1];
      std::snprintf(text, sizeof text, "Data[64] block refused: %d bytes instead of 128!",
                    nBytesR);
      SetStatus(text);
      result = -1;
      break;
    }
    case LinkResult::Aborted:
      return 0;
    default:
      SetStatus("Timeout-RS-232 while reading 64 data-words!");
      break;
  }
  ShowStatus();
  return result;
}

}  // namespace

int ReadData64(int start, int source) {
  return std::max(0, readBlock(start, source, source == 0 ? adcbuf : thdArrayEE, false));
}

int ReadCurveBlocksAtCount(int source, uint16_t* line) {
  int words = 0;
  for (int start = 0; start < kCurvePoints; start += kBlockWords) {
    const int result = readBlock(start, source, line, true);
    // A block of another length may hold the tail of the block before: nothing of the series
    // is taken then.
    if (result < 0) return 0;
    if (result == 0) break;
    words = start + kBlockWords;
  }
  return words;
}

int ReadCurveBlocks(int source) {
  int words = 0;
  for (int start = 0; start < kCurvePoints; start += kBlockWords) {
    if (ReadData64(start, source) <= 0) break;
    words = start + kBlockWords;
  }
  return words;
}
