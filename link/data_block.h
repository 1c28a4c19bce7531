// Reading one 64-word block (order code 9): the sensor answers with 128 plain bytes, no frame.
#pragma once

// Reads the block at `start` (0, 64, 128, 192) of `source` (0 video line into adcbuf, else the
// stored threshold curve into thdArrayEE). 1 when exactly 128 bytes came and were stored, 0
// otherwise (timeout, or a reply of another length, which is refused whole).
int ReadData64(int start, int source);
// Reads the whole 256-word curve of `source` in its four blocks. The first failed block ends
// the series; the later blocks keep the words an earlier read left.
void ReadCurveBlocks(int source);
