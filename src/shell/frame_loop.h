// One frame of the show, in its fixed order; the entry's loop runs it whenever no message waits.
#pragma once

#include "render/scene_renderer.h"

enum class FrameEnd {
  None,        // the loop goes on
  DrawFailed,  // the drawing reported failure
  Escape,      // Escape was pressed in a run that ends on it (drawn, not presented)
};

// Held keys, pacing (title and sleep), flight update, autopilots, physics step, the frame's GL
// start, the drawing while the window is active, then the Escape test or the buffer swap.
// Says whether and why the loop must end after this frame.
FrameEnd runFrame();

// What the overlay shows this frame of the pacing and the settings, the values the renderer
// does not own.
OverlayReadings currentOverlayReadings();
