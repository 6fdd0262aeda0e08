// One fixed physics step per frame: collide, make contact joints, quick-step, drop the contacts.
#pragma once

#include <ode/ode.h>

extern const float stepSize;  // seconds of simulated time per frame, fixed at 0.05
// Half the side of the box around the origin that bodies stay in (the city is about 1250
// across): a body outside it on any axis is stopped there, with the bodies hinged to it.
extern const float kFarBound;

void simulationStep();
// Disables every body beyond kFarBound (and its geoms, and the bodies hinged to it); the
// first part of simulationStep.
void stopFarBodies();
void nearCallback(void* data, dGeomID o1, dGeomID o2);
// Marks every plane whose fuselage is one of the pair with a tower block as the other.
bool checkBlockContact(dGeomID o1, dGeomID o2);
// Whether any part of plane k touches a geom that is not one of its own parts (the ground,
// a block, a box, another plane), as the pose is now: a test, no contact is made.
bool planeTouchesAnything(int k);
