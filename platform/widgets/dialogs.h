// The pop-ups and the window watch of the widgets backend.
#pragma once
#include <string>

namespace widgets_ui {

// Modal Qt dialogs. Without a screen (the offscreen platform) nobody could answer them: the
// question is answered no and the file dialog cancelled, and a message is not shown.
int AskConfirm(const char* title, const char* message);
void ShowMessage(const char* title, const char* message);
int AskFileSelect(const char* directory, const char* defaultName, const char* filters,
                  const char* title, int buttonLabel, int restrictExtension, std::string* path);

// Whether any of the tool's windows is on the screen (true while there is no window at all).
bool WindowShown();
// Calls `shownAgain` whenever one of the tool's windows is shown or restored.
void WatchWindowsShown(void (*shownAgain)());

}  // namespace widgets_ui
