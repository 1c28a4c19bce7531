// Reading one 64-word block (order code 9): the sensor answers with 128 plain bytes, no frame.
#pragma once
#include <cstdint>

// Reads the block at `start` (0, 64, 128, 192) of `source` (0 video line into adcbuf, else the
// stored threshold curve into thdArrayEE). 1 when exactly 128 bytes came and were stored, 0
// otherwise (timeout, or a reply of another length, which is refused whole).
int ReadData64(int start, int source);
// Reads the whole 256-word curve of `source` in its four blocks. The first failed block ends
// the series; the later blocks keep the words an earlier read left. The words read (256 when
// all four blocks came).
int ReadCurveBlocks(int source);
// The video loop's read of the video line (`source` 0) or stored curve into `line` (256 words):
// each block is taken at its 128th byte, without waiting for the line to go quiet, so a block
// with more bytes is known only by the bytes that follow it (BytesPassedOver, at the latest in
// front of the next frame reply). The caller takes the words once the line behind them was seen
// clean. Returns the words read before the first failed block (256 when all four came), and 0
// when a block came with another length (it may hold the tail of the block before).
int ReadCurveBlocksAtCount(int source, uint16_t* line);
