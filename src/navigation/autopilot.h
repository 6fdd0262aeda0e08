// Flies a plane from cell to cell along planned routes, re-centring after touching a block, and
// helps a plane that has stopped getting anywhere.
#pragma once

#include <cstdint>

// Steps without reaching a route cell after which a plane is stuck: a plane flying its route
// reaches one every 100 to 200 steps, and one that re-centres after a block in a few hundred.
constexpr std::int32_t kStuckSteps = 1200;

// Heading of a planar direction in degrees: +y 180, +x 270, -y 0/360, -x 90 (clockwise grows).
double headingDegrees(float dx, float dy);
// Whether stuck planes are helped (below); off, the autopilot flies as it did before it gave any
// help, which the physics benchmark compares the frame's cost with.
extern bool helpStuckPlanes;

// One autopilot step for plane k: plan, re-centre, follow, then thrust when aligned. A plane that
// has reached no route cell for a long while (stuck beside a block, upside down, wedged against
// another plane) is helped: first a new route from where it is, flown cell by cell; stuck again
// on that route, it is put back upright in the nearest clear cell.
void runAutopilot(int k);
// Switches plane k's autopilot on or off; a plane switched off plans a new route when it is
// next switched on.
void switchAutopilot(int k, bool on);
// Once per frame, after updateFlight and before simulationStep: the step of every plane whose
// autopilot is on, in plane order.
void runAutopilots();
