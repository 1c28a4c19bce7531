#include "params/panel_binding.h"

void GetPanelValues() {}
void SetPanelValues() {}
