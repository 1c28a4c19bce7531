/*
 * Renders a SensorInfo either as aligned label lines or as one JSON object followed by a newline.
 * The numbers go through snprintf in both forms. In the JSON form, port and firmware are escaped
 * as JSON strings and joined outside the fixed buffer.
 */
#include "cli/info_format.h"

#include <cstdio>

#include "core/publish_format.h"

namespace cli {

std::string JsonString(const std::string& text) { return publish::JsonText(text); }

std::string InfoText(const SensorInfo& i) {
  // snprintf truncates to the 512 bytes of this buffer instead of writing past them when the port
  // or firmware text is long.
  char text[512];
  std::snprintf(text, sizeof text,
                "port:              %s\n"
                "firmware:          %s\n"
                "firmware version:  %u\n"
                "CCD type:          %u\n"
                "CCD resolution:    %u\n"
                "board:             %u\n"
                "pixel range:       %u-%u\n"
                "virtual pixels:    %u\n"
                "sub-pixels:        %u\n",
                i.port.c_str(), i.firmware.c_str(), i.firmwareVersion, i.ccdType, i.ccdResolution,
                i.board, i.firstPixel, i.lastPixel, i.virtualPixels, i.subPixels);
  return text;
}

std::string InfoJson(const SensorInfo& i) {
  char numbers[320];
  std::snprintf(numbers, sizeof numbers,
                "\"firmware_version\":%u,\"ccd_type\":%u,\"ccd_resolution\":%u,\"board\":%u,"
                "\"pixel_range\":[%u,%u],\"virtual_pixels\":%u,\"sub_pixels\":%u",
                i.firmwareVersion, i.ccdType, i.ccdResolution, i.board, i.firstPixel, i.lastPixel,
                i.virtualPixels, i.subPixels);
  // The strings are concatenated here rather than formatted into the buffer, so their escaped
  // length is not bounded by its 320 bytes.
  return "{\"port\":" + JsonString(i.port) + ",\"firmware\":" + JsonString(i.firmware) + "," +
         numbers + "}\n";
}

}  // namespace cli
