// Serial-port operations the tool calls, on the user-interface thread.
// Ports are numbered from 1: number n is the n-th device of the port list. Results are
// 0 or more on success and a negative code on failure (-2 no such port number,
// -3 port not open, -7 cannot open, -4 i/o error).
#pragma once
#include <string>
#include <vector>

// Line settings values.
constexpr int kParityNone = 0;

// Event bits of the receive handler.
constexpr int LWRS_RECEIVE = 0x0002;     // the event character has been received
constexpr int LWRS_TXEMPTY = 0x0004;     // the output queue has become empty
constexpr int LWRS_RXFLAG = 0x8000;      // at least the notify count of bytes is waiting

using ComCallbackPtr = void (*)(int port, int eventMask, void* callbackData);

// The device behind each port number; the tool fills it at start-up.
void SetComPortList(const std::vector<std::string>& devices);
std::vector<std::string> ComPortList();
// The serial devices found on this machine, in a stable order.
std::vector<std::string> EnumerateComPorts();
// Gives `device` a port number: the number it has, else the next one (numbers never change
// while the tool runs, so an open port keeps its number when others come and go).
int AddComPort(const std::string& device);

// A serial device as the machine describes it; a text is empty where the machine tells nothing.
struct ComPortInfo {
  std::string device;        // "/dev/ttyUSB0", "COM3"
  std::string description;   // "FT232R USB UART"
  std::string manufacturer;  // "FTDI"
  std::string serialNumber;  // "A10K3XYZ"
};
// The serial devices found on this machine with their descriptions, sorted by device.
std::vector<ComPortInfo> EnumerateComPortInfo();
// For tests: the enumeration asks `source` instead of the machine, which never lists a
// pseudo-terminal; nullptr asks the machine again.
using ComPortSource = std::vector<ComPortInfo> (*)();
void SetComPortSource(ComPortSource source);

// The system's reason the last OpenComConfig failed ("Permission denied"); empty after a
// good open.
std::string ComOpenFailureReason();
// Whether the last failed open found the device held by another program.
bool ComOpenHeldElsewhere();

// How the ports opened from now on read.
enum class ComReadPath {
  // Through QSerialPort: every piece of a reply that the driver hands over wakes the tool, so
  // the window can draw while a long reply is still on its way.
  SerialPort,
  // On the plain device descriptor: the tool is woken only once the bytes it waits for
  // (ExpectComBytes) can have come over the line and are all there, so a reply costs one or two
  // wake-ups. The service reads so. Linux only; elsewhere ports read through QSerialPort.
  PlainDescriptor,
};
void SetComReadPath(ComReadPath path);

int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
int SetComTime(int port, double timeoutSeconds);
int SetCTSMode(int port, int mode);
int FlushInQ(int port);
int FlushOutQ(int port);
// Queues count bytes for sending; returns the count queued (negative when the port is not open).
int ComWrt(int port, const char* buffer, int count);
// Reads at most count bytes that are already waiting; returns the count read.
int ComRd(int port, char* buffer, int count);
int GetInQLen(int port);
// Takes into the port's queue what the driver holds for it now, without sleeping and without
// calling the receive handler; returns GetInQLen afterwards. The port's queue is otherwise
// filled only while events are handled, so bytes that came during long work of the tool are
// still in the driver.
int ComReadWaiting(int port);
// Sleeps on the port alone until bytes come (the receive handler has then run) or `seconds`
// pass, as a plain blocking client would: nothing else is handled meanwhile. 1 when bytes
// came, 0 when the time ran out, negative when the port cannot be waited on (closed, gone).
int WaitForComInput(int port, double seconds);
// eventMask 0 removes the handler. The handler runs only inside event handling of the
// user-interface thread (the event loop, ProcessSystemEvents or WaitForComInput).
int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter,
                       ComCallbackPtr callback, void* callbackData);
// How many bytes the tool waits for now, those already in the port's queue included (the link
// tells how many a reply still lacks at the least). A port on the plain descriptor sleeps
// until the line can have carried them after the last write, then until they are all there;
// so it is best told after the request is written. A port on QSerialPort wakes at every piece
// anyway. The receive handler's notify count stays as installed.
int ExpectComBytes(int port, int count);
// Bytes handed to the port by ComWrt since it was opened (the benchmark counts cycles by it).
long long ComBytesWritten(int port);

// True once the port's device hung up or failed (unplugged, the other end of a
// pseudo-terminal closed): the port was then closed, and stays so until it is opened again.
bool ComPortLost(int port);
// `hook` runs from event handling once a port has been lost (nullptr: none).
void SetComLostHook(void (*hook)(int port));
// Whether a device node of that name is there now.
bool ComDeviceExists(const std::string& device);
