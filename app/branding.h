// The branding header: logo, company lines, software name and version.
#pragma once

void ShowLogo(int selector);
void ShowInfoText(int background, int textColour, const char* text, int left, int top,
                  int pointSize);
