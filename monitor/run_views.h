// The window's views of the run loop: the bar graph and the strip chart. Every reply is taken
// into the bar values and the strip chart's history as it comes; both are drawn from the
// newest reply at display rate.
#pragma once

// Registers the views with the run loop; once, at start-up, after the strip chart and the bar
// graph are set up.
void StartRunViews();
