#include "link/data_block.h"

int ReadData64(int, int) { return 0; }
