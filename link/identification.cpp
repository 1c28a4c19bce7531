#include "link/identification.h"

int GetHARDWAREInfo() { return 0; }
int GetVERSIONInfo() { return 0; }
