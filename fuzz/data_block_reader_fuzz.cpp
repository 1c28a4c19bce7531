// The tool's own reader of data blocks (order code 9), reached as the command line reaches
// it: no window, the port opened on a pseudo-terminal whose other end plays the sensor. The
// first byte of an input chooses the block (start 0, 64, 128 or 192) and the source (video
// line or stored curve); the rest, up to 1024 bytes, is all the "sensor" answers.
// Properties: the request is one frame with order code 9, the start as sub-argument and the
// source as first payload word; an answer of exactly 128 bytes is taken as its 64 words, high
// byte first, into that block of that curve and nowhere else; any other answer is refused
// whole (result 0, both curves as they were); the status text is at most 72 printable
// characters.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "fuzz/fuzz_check.h"
#include "core/frame_codec.h"
#include "link/data_block.h"
#include "link/exchange.h"
#include "link/port_setup.h"
#include "platform/serial.h"
#include "state/globals.h"

namespace {

constexpr size_t kMaxAnswer = 1024;  // one write on a terminal line
int g_master = -1;

// Reads the 36-byte request off the sensor's end; false when none comes within 2 s.
bool takeRequest(uint8_t request[frame::kFrameBytes]) {
  size_t got = 0;
  while (got < frame::kFrameBytes) {
    pollfd p{g_master, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return false;
    const ssize_t n = ::read(g_master, request + got, frame::kFrameBytes - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

void fill(uint16_t* curve, uint16_t seed) {
  for (int i = 0; i < kCurvePoints; ++i) curve[i] = static_cast<uint16_t>(seed + 7 * i);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Lives until the process ends: the port objects go with the statics, after any owner here.
  new QCoreApplication(*argc, *argv);
  g_master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (g_master < 0 || ::grantpt(g_master) != 0 || ::unlockpt(g_master) != 0) std::abort();
  termios t{};
  ::tcgetattr(g_master, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(g_master, TCSANOW, &t);
  SetComPortList({::ptsname(g_master)});
  com = 1;
  if (OpenLine(com) < 0) std::abort();
  // A short answer is given up after the timeout: a twentieth of it (75 ms) keeps the runs
  // quick and still leaves the answering thread ample time on a busy machine.
  SetLinkTimeoutScale(0.05);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size - 1 > kMaxAnswer) return -1;
  const int start = 64 * (data[0] & 3);
  const int source = (data[0] >> 2) & 1;
  const std::string answer(reinterpret_cast<const char*>(data + 1), size - 1);

  fill(adcbuf, 1000);
  fill(thdArrayEE, 2000);
  uint16_t video[kCurvePoints], stored[kCurvePoints];
  std::memcpy(video, adcbuf, sizeof video);
  std::memcpy(stored, thdArrayEE, sizeof stored);

  uint8_t request[frame::kFrameBytes] = {};
  bool requested = false;
  std::thread sensor([&] {
    requested = takeRequest(request);
    if (requested && !answer.empty()) FUZZ_CHECK(::write(g_master, answer.data(), answer.size()) ==
                                                 static_cast<ssize_t>(answer.size()));
  });
  const int result = ReadData64(start, source);
  sensor.join();

  FUZZ_CHECK(requested);
  const frame::Request rq = frame::DecodeRequest(request);
  FUZZ_CHECK(rq.order == 9 && rq.sub == start && rq.payload[0] == source);
  const bool whole = answer.size() == 128;
  FUZZ_CHECK(result == (whole ? 1 : 0));
  if (whole) {
    uint16_t* expected = source == 0 ? video : stored;
    for (int j = 0; j < 64; ++j)
      expected[start + j] = static_cast<uint16_t>((static_cast<uint8_t>(answer[2 * j]) << 8) |
                                                  static_cast<uint8_t>(answer[2 * j + 1]));
  }
  FUZZ_CHECK(std::memcmp(adcbuf, video, sizeof video) == 0);
  FUZZ_CHECK(std::memcmp(thdArrayEE, stored, sizeof stored) == 0);
  const size_t len = std::strlen(szStatus);
  FUZZ_CHECK(len <= 72);
  for (size_t i = 0; i < len; ++i) FUZZ_CHECK(szStatus[i] >= 0x20 && szStatus[i] < 0x7F);
  // Nothing of this answer is left for the next one.
  tcflush(g_master, TCIOFLUSH);
  return 0;
}
