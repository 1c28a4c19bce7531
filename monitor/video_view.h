// The video view: the CCD video line with its threshold, and the video loop.
#pragma once
#include <cstdint>
#include <string>

#include "state/callback.h"

void PlotVIDEOCurve(const uint16_t* signal, const uint16_t* threshold, const double* x);
// True once the video graph shows a line the video loop has read from the sensor.
bool VideoLineShown();
// The two curves the video graph shows now as CSV (core/strip_csv.h), by position.
std::string ShownVideoCsv();
// The legend below the graph; once, at start-up.
void SetUpVideoGraph();
void PushVIDEO();
ORVEX_CALLBACK(CC_BTNVideo);
ORVEX_CALLBACK(CC_SLIDEVideoThreshold);
