// The bar graph of the CCD line and the measured-value indicators.
#pragma once

void PlotVIDEOBarGraph();
