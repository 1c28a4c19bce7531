// The output of `info`: the sensor's identity as text or as one JSON object. Pure.
#pragma once
#include <cstdint>
#include <string>

namespace cli {

struct SensorInfo {
  std::string port;
  std::string firmware;  // empty when the text did not arrive
  uint16_t ccdType = 0;
  uint16_t ccdResolution = 0;
  uint16_t board = 0;
  uint16_t firmwareVersion = 0;
  uint16_t firstPixel = 0;
  uint16_t lastPixel = 0;
  uint16_t virtualPixels = 0;
  uint16_t subPixels = 0;
};

std::string InfoText(const SensorInfo& info);
// One JSON object, its names in snake_case as every JSON the tool writes.
std::string InfoJson(const SensorInfo& info);
// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text);

}  // namespace cli
