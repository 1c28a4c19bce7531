// The parameter file: 30 unsigned numbers, one to a line (both pages).
#pragma once
#include <string>

// Settings keys of the folders the load and the save dialogs remember.
constexpr const char* kLoadFolderKey = "folders/load";
constexpr const char* kSaveFolderKey = "folders/save";

// Reads the panels and writes both pages to file_name.
void SendParaToFile();
// Lets the user choose a file and replaces both pages from it; 1 when read, 0 otherwise.
int ReadParaFromFile();
// The folder a dialog opens in: the one it remembers under `key` while that folder exists,
// else the user's documents.
std::string DialogFolder(const char* key);
// Remembers the folder of a file the user chose in the dialog of `key`.
void RememberDialogFolder(const char* key, const char* chosenPath);
