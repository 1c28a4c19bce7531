#include "cli/info_format.h"

#include <cstdio>

namespace cli {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          // The firmware text is bytes of an unknown code page: each byte above ASCII is
          // given as its own code point, so the output is always valid JSON.
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string InfoText(const SensorInfo& i) {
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
                "\"firmwareVersion\":%u,\"ccdType\":%u,\"ccdResolution\":%u,\"board\":%u,"
                "\"pixelRange\":[%u,%u],\"virtualPixels\":%u,\"subPixels\":%u",
                i.firmwareVersion, i.ccdType, i.ccdResolution, i.board, i.firstPixel, i.lastPixel,
                i.virtualPixels, i.subPixels);
  return "{\"port\":" + JsonString(i.port) + ",\"firmware\":" + JsonString(i.firmware) + "," +
         numbers + "}\n";
}

}  // namespace cli
