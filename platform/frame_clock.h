// The frame clock of the live views. A view that has changed paints at the next frame
// boundary, at most once a frame; the boundaries are the same for every view, so the
// indicators and graphs one reply changes are painted in one pass of the window.
#pragma once

// Milliseconds of one frame of a 60 Hz screen.
constexpr int kFrameMs = 16;
// Milliseconds from now to the next frame boundary, 1 to kFrameMs.
int MsToNextFrame();
// Milliseconds from now to the first frame boundary at least `ms` from now.
int MsToFrameAfter(int ms);
