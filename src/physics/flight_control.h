// Forces that fly the planes: hover lift, damping, thrust, steering, brake and firing,
// and the tuning values the keyboard changes at run time.
#pragma once

#include <cstdint>

// The hover values the keys change at run time; `tuning = {}` brings back the built-in ones.
struct Tuning {
  float zforce = 13.982993f;  // lift force per sphere
  float zinc = 0.001f;        // change of zforce per frame while F or V is held
  float desiredZ = 5.0f;      // hover height of the tail sphere
};
extern Tuning tuning;

// What updateFlight works out for the frame.
struct Flight {
  std::int32_t speedFactor = 0;  // force scale of this frame, from the measured frame rate
  float fpsNow = 0;              // the measured frame rate the forces were last scaled for
};
extern Flight flight;

// Once per frame, before the autopilots and simulationStep, with the frame rate measured by
// frame pacing (0 before its first measurement): speed factor, lift and damping. The rate is
// kept for the brake and the damping until the next call.
void updateFlight(float fpsNow);
void dampPlanes();
void brakePlane(int k);
void steerRight(int k);
void steerLeft(int k);
void thrustForward(int k);
void thrustReverse(int k);
void fireProjectile(int k);
