// Display-rate drawing of the live views. The loops decode every reply at the line's pace but
// a screen shows at most a few dozen pictures a second: a view asks to be drawn after each
// reply, and its draw function runs at most kViewDrawHz times a second, from the event loop,
// with whatever data are newest then. Asks made before the draw runs are merged into it.
// While none of the tool's windows is on the screen (all minimized or hidden) nothing is drawn:
// the asks wait, and the views are drawn from the newest data as soon as a window is shown
// again.
#pragma once

constexpr int kViewDrawHz = 30;
using ViewDraw = void (*)();

// Runs `draw` at the next display tick: at once (from the event loop) when the view was last
// drawn a tick or more ago, otherwise when the tick is due. One single-shot timer per view.
void DrawAtDisplayRate(ViewDraw draw);
// Runs `draw` now when it waits for its tick: a loop that stops leaves its last reply shown.
void DrawNowIfPending(ViewDraw draw);
// The same for every view that waits.
void DrawAllPendingNow();
// True while `draw` waits for its tick, or for a window to be shown.
bool ViewDrawPending(ViewDraw draw);
