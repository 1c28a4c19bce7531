// Edge window limits, tolerance mirror and teaching a set point.
#pragma once
#include "state/callback.h"

ORVEX_CALLBACK(CC_NEDITEdgeLeft);
ORVEX_CALLBACK(CC_NEDITEdgeRight);
ORVEX_CALLBACK(CC_NEDITTolerance);
// The sensor takes its current measured value as the new set point; 1 when it answered,
// 0 otherwise (the first page is then not worth reading back).
int TeachSetPoint();
ORVEX_CALLBACK(CC_ButtonTeach);
