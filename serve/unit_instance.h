// The serial device a --port value names. The unit template hands its instance name over as it
// stands (`--port %i`), so the service reads that name itself: systemd's own unescaping (%I)
// would turn the dash of a udev name like orvex-line3 into a slash. Pure: no Qt, no file.
#pragma once
#include <string>

// Maps `value` to a device path in `path`:
//  - a value with a slash is a path and is kept as written ("/dev/ttyUSB0", "./pty");
//  - "dev-..." is a path escaped as `systemd-escape --path` does it, unescaped the same way
//    ('-' a slash, "\xNN" the byte NN, a leading slash): "dev-serial-by\x2did-usb\x2dA1-if00"
//    is /dev/serial/by-id/usb-A1-if00;
//  - anything else is a name under /dev with "\xNN" decoded: "ttyUSB0" is /dev/ttyUSB0,
//    "orvex-line3" /dev/orvex-line3;
//  - an empty value stays empty (no port).
// False, with `path` untouched and the reason in `error` ("port: ..."), for a backslash not
// followed by x and two hex digits, a NUL byte, or a name that does not make a plain path (an
// empty or "." or ".." part, a doubled or trailing slash).
bool PortDevice(const std::string& value, std::string* path, std::string* error);
