// Keys into actions: one-shot actions on every key-down (camera, firing, the autopilots of planes
// 1 to 10) and, once per frame, the held keys that fly plane 0 and tune the hover.
#include "shell/keyboard_controls.h"

#include "navigation/autopilot.h"
#include "physics/flight_control.h"
#include "physics/scene.h"
#include "platform/platform.h"
#include "render/primitives.h"

const int cameraModeCount = 5;

namespace {

constexpr double kHoverHeightStep = 0.01;  // per frame while A or Z is held

}  // namespace

void nextCamera() {
  view.cameraMode += 1;
  if (view.cameraMode > cameraModeCount) view.cameraMode = 1;
}

// Runs on every key-down the window procedure receives, auto-repeats included, so a held C
// keeps cycling the camera and a held Ctrl keeps switching the autopilots over.
void keyDownActions(unsigned virtualKey) {
  if (virtualKey == platform::kVkC || virtualKey == platform::kVkNumpad3) nextCamera();
  if (virtualKey == platform::kVkW) fireProjectile(0);
  if (virtualKey == platform::kVkControl) {
    // Plane 0 is flown from the keyboard and never gets an autopilot here.
    for (int k = 1; k < kPlaneCount; ++k) switchAutopilot(k, !scene.planes[k].autopilotOn);
  }
}

// Called first in every frame; several keys may act in the same frame. The hover height step is
// taken in double precision and stored back in single precision, and Z stops lowering it only
// once it is at or below zero, so it can end up to one step below zero.
void applyHeldKeys(const std::uint8_t (&keysDown)[256]) {
  if (keysDown[platform::kVkUp]) thrustForward(0);
  if (keysDown[platform::kVkDown]) thrustReverse(0);
  if (keysDown[platform::kVkLeft]) steerLeft(0);
  if (keysDown[platform::kVkRight]) steerRight(0);
  float& desiredZ = tuning.desiredZ;
  if (keysDown[platform::kVkA]) desiredZ = static_cast<float>(desiredZ + kHoverHeightStep);
  if (keysDown[platform::kVkZ] && desiredZ > 0)
    desiredZ = static_cast<float>(desiredZ - kHoverHeightStep);
  if (keysDown[platform::kVkSpace]) brakePlane(0);
  if (keysDown[platform::kVkV]) tuning.zforce -= tuning.zinc;
  if (keysDown[platform::kVkF]) tuning.zforce += tuning.zinc;
}
