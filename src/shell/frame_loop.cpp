// The frame: the shell calls every subsystem in the one order a frame has, and hands each the
// values it needs from the layers above it (the measured rate, the settings shown).
#include "shell/frame_loop.h"

#include "gl/gl_window.h"
#include "navigation/city_step.h"
#include "platform/platform.h"
#include "render/scene_renderer.h"
#include "settings/settings.h"
#include "shell/frame_pacing.h"
#include "shell/keyboard_controls.h"
#include "shell/launch.h"
#include "shell/window_procedure.h"

OverlayReadings currentOverlayReadings() {
  return {pacing.sleepTime, pacing.fpsNow, settings.sGravity, settings.boxMass};
}

FrameEnd runFrame() {
  applyHeldKeys(input.keys);
  const PaceStep pace = paceFrameBy(launch.pacingRule, platform::tickCount());
  if (pace.title) platform::setWindowTitle(presentation.glWindow, pace.title);
  platform::sleepMilliseconds(pace.sleepMilliseconds);
  stepCity(pacing.fpsNow);
  // Cleared whether or not the window is active: an inactive window still swaps each frame.
  beginGlFrame();
  if (input.windowActive && !renderFrame(currentOverlayReadings())) return FrameEnd::DrawFailed;
  // A press counts even when its release came before this frame: the sleep of a slow frame
  // rate is longer than a quick tap.
  if (launch.exitOnEscape && (input.keys[platform::kVkEscape] || input.escapePressed))
    return FrameEnd::Escape;
  platform::swapBuffers(presentation.glDeviceContext);
  return FrameEnd::None;
}
