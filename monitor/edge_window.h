// Edge window limits, tolerance mirror and teaching a set point.
#pragma once
#include "state/callback.h"

ORVEX_CALLBACK(CC_NEDITEdgeLeft);
ORVEX_CALLBACK(CC_NEDITEdgeRight);
ORVEX_CALLBACK(CC_NEDITTolerance);
ORVEX_CALLBACK(CC_ButtonTeach);
