// monitor: the run loop without a window, every raw-values reply as one CSV line.
#include "state/globals.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/session.h"
#include "monitor/raw_recorder.h"
#include "monitor/run_loop.h"
#include "platform/signals.h"
#include "platform/timing.h"

namespace cli {

namespace {

struct Limits {
  double seconds = 0.0;
  long long count = 0;
  double startedAt = 0.0;
  const RawRecorder* recorder = nullptr;
  bool reached = false;
};

bool g_interrupted = false;

void onInterrupt() {
  g_interrupted = true;
  RequestStop();
}

// Runs after the recorder's own listener for the same reply: the last line is written first.
void checkLimits(void* context) {
  auto* l = static_cast<Limits*>(context);
  const bool enough = (l->count > 0 && l->recorder->rows() >= l->count) ||
                      (l->seconds > 0 && Timer() - l->startedAt >= l->seconds);
  if (enough && !l->reached) {
    l->reached = true;
    RequestStop();
  }
}

}  // namespace

int RunMonitor(const Options& o) {
  Session session;
  if (const int status = session.open(o)) return status;
  RawRecorder recorder;
  if (!recorder.open(o.csv)) {
    Complain(o.command, "cannot write " + o.csv);
    return kExitBadFile;
  }
  Limits limits;
  limits.seconds = o.seconds;
  limits.count = o.count;
  limits.recorder = &recorder;
  limits.startedAt = Timer();
  recorder.attach();
  AddRawValuesListener(checkLimits, &limits);
  g_interrupted = false;
  CallOnTerminationSignals(onInterrupt);

  PushRUN();

  RemoveRawValuesListener(checkLimits, &limits);
  recorder.close();
  if (recorder.failed()) {
    Complain(o.command, "writing " + o.csv + " failed");
    return kExitBadFile;
  }
  if (limits.reached || g_interrupted) return kExitOk;
  Complain(o.command, "the sensor stopped answering (Timeout RS232-Line!)");
  return kExitTimeout;
}

}  // namespace cli
