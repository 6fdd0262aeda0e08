// One frame of the show, in its fixed order; the entry's loop runs it whenever no message waits.
#pragma once

// Held keys, pacing (title and sleep), flight update, autopilots, physics step, the frame's GL
// start, the drawing while the window is active, then the Escape test or the buffer swap.
// Returns false when the loop must end: the drawing failed, or Escape ends this run and was
// pressed (the frame is then drawn but not presented).
bool runFrame();
