// The strip chart of the measured value against set point and limits (100-sample history).
#pragma once

void PlotRAWGraphX8();
