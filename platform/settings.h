// What the user sets up and expects back at the next start (last port, dialog folders, window
// geometry, page), kept with QSettings under "ORVEX" / "ORVEX-Zevor". Values are text; a key
// never stored reads as the fallback.
#pragma once
#include <string>

std::string LoadSetting(const char* key, const std::string& fallback = std::string());
void StoreSetting(const char* key, const std::string& value);
// Keeps every setting in this INI file instead of the user's own (tests); empty goes back to
// the user's settings.
void UseSettingsFile(const std::string& path);
// Where a file dialog starts when no folder is remembered: the user's documents folder (the
// home folder when there is none), never the program's folder.
std::string DefaultDocumentsFolder();
// A top-level panel's position, size and state as text, and back. Restoring fails (negative)
// on a text that is not a geometry; the panel then keeps the layout's size. Without a
// window (no widgets backend) there is no geometry: empty, and restoring fails.
std::string PanelGeometry(int panel);
int RestorePanelGeometry(int panel, const std::string& geometry);
