// Lines of the traffic log: one line per frame or run of bytes on the line, with the time,
// the direction, the order it belongs to and the bytes in hex. Pure: no port, no file.
#pragma once
#include <cstdint>
#include <string>

namespace trace {

enum class Direction {
  Out,         // a request written to the sensor
  In,          // the reply taken for the request in flight
  PassedOver,  // bytes that answered no request (late replies, noise), dropped
};

// The name of an order code ("LineCheck", "RawValues", ...); "Order 99" for an unknown one,
// "-" for 0 (no order).
std::string OrderName(uint16_t code);
// "    1.234567  TX  LineCheck        00 55 00 05 ..." with its line end. `note` (may be empty)
// follows the hex in brackets: "[timeout]".
std::string Line(double seconds, Direction direction, uint16_t order, const uint8_t* bytes,
                 int count, const std::string& note);

}  // namespace trace
