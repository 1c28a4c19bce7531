// The port selector kept in step with the serial devices on the machine: a rescan about once
// a second lists new devices and drops those unplugged, without touching a running loop. When
// the chosen port's device goes away the status line says so and the port is closed; when it
// comes back the line is set up again by itself.
#pragma once
#include <string>

// Scans once, fills the selector and rescans about once a second while the main panel lives.
void StartPortWatch();
// Lists the ports the tool starts with (no scan yet), so the selector is filled while the
// start-up conversation runs.
void ShowStartPorts();
// One rescan now (the timer's work).
void RescanPorts();
// The pseudo-terminal of the built-in virtual sensor (--simulate), which the selector names
// "virtual sensor"; empty: none.
void SetVirtualSensorPort(const std::string& device);
