#include "monitor/strip_chart.h"

void PlotRAWGraphX8() {}
