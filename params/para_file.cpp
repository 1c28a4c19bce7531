#include "params/para_file.h"

void SendParaToFile() {}
int ReadParaFromFile() { return 0; }
