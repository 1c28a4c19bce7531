// The compare window: a small window of its own, made in code, that shows the outcome of the
// last compare of the panels' pages (a heading and one line per differing word).
#pragma once
#include <string>

// Makes the (hidden) window; at start-up, once the main panel is loaded. False on failure.
bool CreateCompareWindow();
// Frees the window (at shutdown).
void DiscardCompareWindow();
int ComparePanel();
// The heading and the list of the window, for GetCtrlVal.
int CompareHeadingCtrl();
int CompareListCtrl();
// Its Close button (Esc presses it): hides the window.
int CompareCloseCtrl();
// Puts `heading` and the lines of `list` into the window; shows it when `show`.
void ShowCompareOutcome(const std::string& heading, const std::string& list, bool show);
