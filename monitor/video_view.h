// The video view: the CCD video line with its threshold, and the video loop.
#pragma once
#include <cstdint>

#include "state/callback.h"

void PlotVIDEOCurve(const uint16_t* signal, const uint16_t* threshold, const double* x);
// The legend below the graph; once, at start-up.
void SetUpVideoGraph();
void PushVIDEO();
ORVEX_CALLBACK(CC_BTNVideo);
ORVEX_CALLBACK(CC_SLIDEVideoThreshold);
