#include "monitor/bar_graph.h"

void PlotVIDEOBarGraph() {}
