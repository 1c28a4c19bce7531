// The bare blocking client on one sensor line for a while, as a program of its own, so that a
// script can set the services' figures beside it in the same run: bench/history_live_bench.py.
// Usage: orvex-bare-rate PTY SECONDS. Prints "bare_rate PER_SECOND" and "bare_cpu SHARE" (of
// one core) and exits 0; 1 with a message when the line gave no reply.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bare_client.h"

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: %s PTY SECONDS\n", argv[0]), 2;
  const double seconds = std::atof(argv[2]);
  const CycleRate r = BareRunLoop(argv[1], 0.5, seconds > 0 ? seconds : 10.0);
  if (r.cycles == 0) return std::fprintf(stderr, "no reply on %s\n", argv[1]), 1;
  std::printf("bare_rate %.4f\nbare_cpu %.6f\n", r.perSecond(), r.cpuShare());
  return 0;
}
