/*
 * Counts frame boundaries from the first call, so every view shares one grid of 16 ms steps.
 */
#include "platform/frame_clock.h"

#include <QElapsedTimer>

int MsToNextFrame() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return kFrameMs - static_cast<int>(clock.elapsed() % kFrameMs);
}

int MsToFrameAfter(int ms) {
  int wait = MsToNextFrame();
  while (wait < ms) wait += kFrameMs;
  return wait;
}
