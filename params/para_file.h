// The parameter file: 30 unsigned numbers, one to a line (both pages).
#pragma once

// Reads the panels and writes both pages to file_name.
void SendParaToFile();
// Lets the user choose a file and replaces both pages from it; 1 when read, 0 otherwise.
int ReadParaFromFile();
