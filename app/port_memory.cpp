/*
 * Saves the chosen port's path and its adapter's serial number as settings, and maps them back to
 * a 1-based position in the port list, trying the serial number before the path.
 */
#include "app/port_memory.h"

#include "app/page_switch.h"
#include "platform/serial.h"
#include "platform/settings.h"

void RememberPort(const std::string& device) {
  // Left empty when the machine does not list the device, so an older remembered serial number is
  // overwritten and not matched later.
  std::string serial;
  for (const ComPortInfo& info : EnumerateComPortInfo())
    if (info.device == device) serial = info.serialNumber;
  StoreSetting(kPortKey, device);
  StoreSetting(kPortSerialKey, serial);
}

int RememberedPort(const std::vector<std::string>& ports) {
  const auto numberOf = [&ports](const std::string& device) {
    for (size_t i = 0; i < ports.size(); ++i)
      if (!device.empty() && ports[i] == device) return static_cast<int>(i + 1);
    return 0;
  };
  const std::string serial = LoadSetting(kPortSerialKey);
  if (!serial.empty()) {
    for (const ComPortInfo& info : EnumerateComPortInfo())
      if (info.serialNumber == serial)
        if (const int number = numberOf(info.device)) return number;
  }
  return numberOf(LoadSetting(kPortKey));
}
