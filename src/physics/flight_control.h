// Forces that fly the planes: hover lift, damping, thrust, steering, brake and firing,
// and the tuning values the keyboard changes at run time.
#pragma once

#include <cstdint>

extern float zforce;    // lift force per sphere
extern float zinc;      // change of zforce per frame while F or V is held
extern float desiredZ;  // hover height of the tail sphere
extern std::int32_t speedFactor;  // force scale of this frame, from the measured frame rate
extern float flightRate;          // the measured frame rate the forces were last scaled for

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
