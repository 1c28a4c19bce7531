// The sensor's identity as identification left it in the shared state, for the `info` topic
// and the default sensor id.
#pragma once
#include "core/publish_format.h"

// Call right after a firmware-text request that brought its 72 bytes: keeps the text in the
// form the board uses (the receive buffer is overwritten by the next exchange).
void KeepFirmwareText();
// Board, CCD type, resolution, firmware version from the last hardware reply; the text kept by
// KeepFirmwareText (empty when none was kept).
publish::SensorIdentity CurrentSensorIdentity();
