// Reading one 64-word block (order code 9): 128 raw bytes, read with the frame handler removed.
#pragma once

// Reads the block at `start` (0, 64, 128, 192) of `source` (0 video line into adcbuf, else the
// stored threshold curve into thdArrayEE). 1 when read and stored, 0 otherwise.
int ReadData64(int start, int source);
// Reads the whole 256-word curve of `source` in its four blocks: the frame handler is removed
// and both queues flushed first, and the handler is back afterwards. The first failed block
// ends the series; the later blocks keep the words an earlier read left.
void ReadCurveBlocks(int source);
