// Forces that fly the planes: hover lift, damping, thrust, steering, brake and firing,
// and the tuning values the keyboard changes at run time.
#pragma once

#include <cstdint>

extern float zforce;    // lift force per sphere
extern float zinc;      // change of zforce per frame while F or V is held
extern float desiredZ;  // hover height of the tail sphere
extern std::int32_t speedFactor;  // force scale of this frame, from the measured frame rate

// Once per frame, before simulationStep: speed factor, lift, damping, frame clear, autopilots.
void updateFlight();
void dampPlanes();
void brakePlane(int k);
void steerRight(int k);
void steerLeft(int k);
void thrustForward(int k);
void thrustReverse(int k);
void fireProjectile(int k);
