// Draws one frame: overlay lines, camera, then every object of the scene.
#pragma once

// The values of the overlay's first line that the renderer does not own: the frame pacing's
// sleep and measured rate, and the stored gravity and box mass.
struct OverlayReadings {
  float sleepTime;
  float fpsNow;
  float gravity;
  float boxMass;
};

// Draws onto the frame that beginGlFrame started; always returns true.
bool renderFrame(const OverlayReadings& readings);
