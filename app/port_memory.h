// The port used last, remembered by the serial number of its USB adapter where the adapter
// has one (so it is found again when it comes back under another path) and by its path
// otherwise.
#pragma once
#include <string>
#include <vector>

constexpr const char* kPortSerialKey = "port/serial";

// Remembers `device` and, when the machine lists it with a serial number, that number.
void RememberPort(const std::string& device);
// The number (1, 2, ...) of the remembered port in `ports`: the device with the remembered
// serial number first, else the remembered path; 0 when neither is listed.
int RememberedPort(const std::vector<std::string>& ports);
