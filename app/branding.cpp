#include "app/branding.h"

void ShowLogo(int /*selector*/) {}
void ShowInfoText(int, int, const char*, int, int, int) {}
