// The frame: the shell calls every subsystem in the one order a frame has, and hands each the
// values it needs from the layers above it (the measured rate, the settings shown).
#include "shell/frame_loop.h"

#include "gl/gl_window.h"
#include "navigation/autopilot.h"
#include "navigation/city_step.h"
#include "physics/scene.h"
#include "render/primitives.h"
#include "platform/platform.h"
#include "render/scene_renderer.h"
#include "settings/settings.h"
#include "shell/frame_pacing.h"
#include "shell/keyboard_controls.h"
#include "shell/launch.h"
#include "shell/window_procedure.h"

CameraTour cameraTour;

namespace {

// Compared by unsigned difference, so the tour carries on across the tick count's wrap.
void turnCameraTour(std::uint32_t tickMilliseconds) {
  if (!cameraTour.started) {
    cameraTour = {true, tickMilliseconds};
  } else if (tickMilliseconds - cameraTour.shownSince >= kCameraTourSeconds * 1000u) {
    nextCamera();
    cameraTour.shownSince = tickMilliseconds;
  }
}

}  // namespace

void startFlying() {
  if (launch.autopilotsFromStart)
    for (int k = 0; k < kPlaneCount; ++k) switchAutopilot(k, true);
  view.cameraMode = launch.camera == kCameraTour ? 1 : launch.camera;
  cameraTour = {};
}

OverlayReadings currentOverlayReadings() {
  return {pacing.sleepTime, pacing.fpsNow, settings.sGravity, settings.boxMass};
}

FrameEnd runFrame() {
  applyHeldKeys(input.keys);
  const std::uint32_t tick = platform::tickCount();
  const PaceStep pace = paceFrameBy(launch.pacingRule, tick, input.windowActive);
  if (pace.title) platform::setWindowTitle(presentation.glWindow, pace.title);
  platform::sleepMilliseconds(pace.sleepMilliseconds);
  if (launch.camera == kCameraTour) turnCameraTour(tick);
  stepCity(flightRate(launch.pacingRule));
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
