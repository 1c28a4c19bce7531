/*
 * Formats one traffic-log line: a fixed-width head with time, direction tag and order name from
 * OrderName, then each byte as two hex digits, an optional bracketed note and a line end.
 */
#include "core/trace_format.h"

#include <cstdio>

#include "core/frame_codec.h"

namespace trace {

std::string OrderName(uint16_t code) {
  using frame::Order;
  if (code == 0) return "-";
  switch (static_cast<Order>(code)) {
    case Order::WriteRamPage: return "WriteRamPage";
    case Order::ReadRamPage: return "ReadRamPage";
    case Order::WriteEepromPage: return "WriteEepromPage";
    case Order::ReadEepromPage: return "ReadEepromPage";
    case Order::LineCheck: return "LineCheck";
    case Order::Teach: return "Teach";
    case Order::Firmware: return "Firmware";
    case Order::RawValues: return "RawValues";
    case Order::DataBlock: return "DataBlock";
    case Order::Hardware: return "Hardware";
    case Order::ResetMaxMin: return "ResetMaxMin";
    case Order::Calibration: return "Calibration";
    case Order::AutoTrack: return "AutoTrack";
  }
  // Reached by any code not in the switch, e.g. 99 gives "Order 99".
  return "Order " + std::to_string(code);
}

std::string Line(double seconds, Direction direction, uint16_t order, const uint8_t* bytes,
                 int count, const std::string& note) {
  // PassedOver bytes are tagged "--".
  const char* dir = direction == Direction::Out ? "TX" : direction == Direction::In ? "RX" : "--";
  char head[64];
  // Seconds take 12 columns with 6 decimals and the name is padded to 16; snprintf cuts the head
  // at 63 characters.
  std::snprintf(head, sizeof head, "%12.6f  %s  %-16s", seconds, dir, OrderName(order).c_str());
  std::string line = head;
  // Three characters per byte, plus the note and its brackets.
  line.reserve(line.size() + 3 * static_cast<size_t>(count) + note.size() + 4);
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < count; ++i) {
    line += ' ';
    // High nibble first, so 0xA5 appends " A5".
    line += kHex[bytes[i] >> 4];
    line += kHex[bytes[i] & 0x0F];
  }
  // With no bytes the note follows a single space, not two.
  if (!note.empty()) line += (count ? "  [" : " [") + note + "]";
  line += '\n';
  return line;
}

}  // namespace trace
