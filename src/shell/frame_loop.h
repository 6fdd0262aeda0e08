// One frame of the show, in its fixed order; the entry's loop runs it whenever no message waits.
#pragma once

#include <cstdint>

#include "render/scene_renderer.h"

enum class FrameEnd {
  None,        // the loop goes on
  DrawFailed,  // the drawing reported failure
  Escape,      // Escape was pressed in a run that ends on it (drawn, not presented)
};

// Each camera in turn (launch.camera is kCameraTour): when the current one was first shown, by
// the tick count; `cameraTour = {}` starts the tour again at the next frame.
struct CameraTour {
  bool started = false;
  std::uint32_t shownSince = 0;
};
extern CameraTour cameraTour;

// Once the scene is built: the autopilots and the camera the run starts with.
void startFlying();

// Held keys, pacing (title and sleep), the camera tour's turn, flight update, autopilots,
// physics step, the frame's GL
// start, the drawing while the window is active, then the Escape test or the buffer swap.
// Says whether and why the loop must end after this frame.
FrameEnd runFrame();

// What the overlay shows this frame of the pacing and the settings, the values the renderer
// does not own.
OverlayReadings currentOverlayReadings();
