/*
 * Keeps the firmware text beyond the receive buffer's next reuse and returns it with the shared
 * identification values.
 */
#include "publish/sensor_identity.h"

#include "core/identification_tables.h"
#include "state/globals.h"

namespace {
char g_firmware[kTextLen + 1] = "";
}

void KeepFirmwareText() {
  // Board type 0 decodes the text from words; any other type decodes it from bytes.
  if (pcbtype == 0) ident::FirmwareTextFromWords(szReadBuf, g_firmware);
  else ident::FirmwareTextFromBytes(szReadBuf, g_firmware);
}

publish::SensorIdentity CurrentSensorIdentity() {
  publish::SensorIdentity id;
  id.firmware = g_firmware;
  id.firmwareVersion = softversion;
  id.ccdType = ccdtype;
  id.ccdResolution = ccdresolution;
  id.board = pcbtype;
  return id;
}
