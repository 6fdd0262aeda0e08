// One fixed physics step per frame: collide, make contact joints, quick-step, drop the contacts.
#pragma once

#include <ode/ode.h>

extern const float stepSize;  // seconds of simulated time per frame, fixed at 0.05

void simulationStep();
void nearCallback(void* data, dGeomID o1, dGeomID o2);
// Marks every plane whose fuselage is one of the pair with a tower block as the other.
bool checkBlockContact(dGeomID o1, dGeomID o2);
