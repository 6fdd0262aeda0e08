// The physics of one frame: the flight update, the autopilots, the simulation step.
#include "navigation/city_step.h"

#include "navigation/autopilot.h"
#include "physics/flight_control.h"
#include "physics/simulation_step.h"

void stepCity(float fpsNow) {
  updateFlight(fpsNow);
  runAutopilots();
  simulationStep();
}
