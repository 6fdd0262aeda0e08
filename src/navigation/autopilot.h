// Flies a plane from cell to cell along planned routes, re-centring after touching a block.
#pragma once

// Heading of a planar direction in degrees: +y 180, +x 270, -y 0/360, -x 90 (clockwise grows).
double headingDegrees(float dx, float dy);
// One autopilot step for plane k: plan, re-centre, follow, then thrust when aligned.
void runAutopilot(int k);
// Once per frame, after updateFlight and before simulationStep: the step of every plane whose
// autopilot is on, in plane order.
void runAutopilots();
